/*
 * Builds the game's settings by applying one JSON file after another onto the members' initial
 * values, and writes the window's state back into such a file. Load applies the defaults' path
 * first and the user's path second, so the order alone decides which value wins. ApplyFile and
 * RememberWindow both read through ReadJson but treat its failure differently: the first logs it
 * and goes on with the values it has, the second returns the error without writing.
 */
#include "app/player_settings.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <SDL2/SDL_events.h>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"

namespace {

namespace fs = std::filesystem;

fw::Result<nlohmann::json> ReadJson(const std::string& path) {
  auto doc = fw::AssetStore::ReadJsonFile(path);
  // The callers walk the document by key or assign into it by key, so valid JSON that is an array
  // or a number becomes an error here. A read or parse error passes through unchanged.
  if (doc && !doc.value().is_object()) return fw::MakeError(fmt::format("{}: expected an object", path));
  return doc;
}

}  // namespace

void PlayerSettings::ApplyFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw; a lookup that fails is treated like a missing file.
  if (!fs::exists(path, ec)) return;
  auto doc = ReadJson(path);
  if (!doc) {
    fw::Log::Warning("player settings {}; its values are not used", doc.error());
    return;
  }
  const nlohmann::json& j = doc.value();
  auto bad = [&](const std::string& key, const char* want) {
    fw::Log::Warning("player settings {}: \"{}\" must be {}; keeping the value before", path, key, want);
  };
  for (const auto& [key, v] : j.items()) {
    if (key == "windowWidth" || key == "windowHeight") {
      int& out = key == "windowWidth" ? windowWidth : windowHeight;
      // The range is checked in 64 bits before narrowing: 4294967297 read straight into a 32-bit
      // int would typically become 1 and pass.
      if (v.is_number_integer() && v.get<int64_t>() > 0 && v.get<int64_t>() <= 16384) out = v.get<int>();
      else bad(key, "a whole number of pixels from 1 to 16384");
    } else if (key == "fullscreen" || key == "sound" || key == "pauseOnFocusLoss") {
      bool& out = key == "fullscreen" ? fullscreen : key == "sound" ? sound : pauseOnFocusLoss;
      if (v.is_boolean()) out = v.get<bool>();
      else bad(key, "true or false");
    } else if (key == "quality") {
      if (v.is_number_integer() && v.get<int64_t>() >= -1 && v.get<int64_t>() <= 2) quality = v.get<int>();
      else bad(key, "-1 (chosen from the device), 0, 1 or 2");
    } else if (key == "audioDevice") {
      if (v.is_string()) audioDevice = v.get<std::string>();
      else bad(key, "a text");
    } else if (key != "comment") {
      // A "comment" key is passed over in silence. An unknown key is only logged, and the loop
      // goes on with the rest.
      fw::Log::Warning("player settings {}: unknown key \"{}\"", path, key);
    }
  }
}

void PlayerSettings::ApplyFocusEvent(fw::Engine& engine, const SDL_Event& event) const {
  if (!pauseOnFocusLoss || event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine.SetApplicationPaused(true);
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) engine.SetApplicationPaused(false);
}

PlayerSettings PlayerSettings::Load(const std::string& defaultsPath, const std::string& userPath) {
  PlayerSettings s;
  s.ApplyFile(defaultsPath);
  s.ApplyFile(userPath);
  return s;
}

std::string PlayerSettings::UserPath() {
  // A variable that is set but empty counts as unset, here and for HOME below; with neither, the
  // path lies under /tmp.
  if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v) return std::string(v) + "/freewheel/settings.json";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/freewheel/settings.json";
}

fw::Status PlayerSettings::RememberWindow(const std::string& userPath, int width, int height, bool fullscreen) {
  nlohmann::json j = nlohmann::json::object();
  std::error_code ec;
  if (fs::exists(userPath, ec)) {
    auto doc = ReadJson(userPath);
    // A file the player broke is not overwritten: their other keys would be lost.
    if (!doc) return fw::MakeError(fmt::format("{}; the window is not remembered", doc.error()));
    j = std::move(doc).value();
  }
  // Full screen covers the desktop: keep the windowed size for when the player leaves it.
  if (!fullscreen) {
    j["windowWidth"] = width;
    j["windowHeight"] = height;
  }
  j["fullscreen"] = fullscreen;
  // Needed on a first run, when the folder may not exist yet. An error here does not end the call;
  // the caller gets the status of the write.
  fs::create_directories(fs::path(userPath).parent_path(), ec);
  return fw::WriteFileAtomically(userPath, j.dump(2) + "\n");
}
