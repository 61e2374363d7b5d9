/*
 * Reads JSON settings files into one settings value and writes the window state back to the
 * player's file. Loading starts from the member defaults and applies two files in order, the later
 * one winning key by key; unreadable files and unsuitable values are logged and skipped. Saving
 * does return its failures: it reads the player's file again, changes the window keys and swaps
 * the result in through a temporary file. Both directions read through ReadJson.
 */
#include "app/player_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <SDL2/SDL_events.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

// nlohmann's parser throws on numbers out of range, so read without exceptions first.
fw::Result<nlohmann::json> ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) return fw::MakeError(fmt::format("{}: cannot be read", path));
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json j;
  try {
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception, so the check below must stay.
    j = nlohmann::json::parse(text.str(), nullptr, false);
  } catch (const std::exception& e) {
    return fw::MakeError(fmt::format("{}: {}", path, e.what()));
  }
  if (j.is_discarded()) return fw::MakeError(fmt::format("{}: not valid JSON", path));
  // Callers look values up by key, which nlohmann refuses on an array or a number.
  if (!j.is_object()) return fw::MakeError(fmt::format("{}: expected an object", path));
  return j;
}

fw::Status WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // A write may take fewer bytes than asked: with 100 left and 60 written, the next turn sends
    // the last 40.
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fw::MakeError(std::strerror(errno));
    p += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

void PlayerSettings::ApplyFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined counts as missing.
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
      // The range is tested in 64 bits before narrowing: 4294967297 cut to a 32-bit int would be 1
      // and pass. A fraction such as 1280.0 is refused too.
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
  // The order decides who wins. If the defaults set a width of 1920 and the player's file sets
  // just "sound", the width stays 1920.
  s.ApplyFile(defaultsPath);
  s.ApplyFile(userPath);
  return s;
}

std::string PlayerSettings::UserPath() {
  // An empty variable counts as unset; otherwise the path would start at the root folder.
  if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v) return std::string(v) + "/freewheel/settings.json";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/freewheel/settings.json";
}

fw::Status PlayerSettings::RememberWindow(const std::string& userPath, int width, int height, bool fullscreen) {
  // Without a file this starts empty, so settings other than the window's are not written and keep
  // following the defaults.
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
  fs::path path(userPath);
  fs::create_directories(path.parent_path(), ec);
  // The temporary file sits beside the target because rename cannot cross file systems.
  std::string temp = userPath + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fw::MakeError(fmt::format("{}: {}", temp, std::strerror(errno)));
  fw::Status written = WriteAll(fd, j.dump(2) + "\n");
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (written && ::fsync(fd) != 0) written = fw::MakeError(std::strerror(errno));
  // The close runs even after a failed write, and the first error is the one kept.
  if (::close(fd) != 0 && written) written = fw::MakeError(std::strerror(errno));
  if (!written) {
    ::unlink(temp.c_str());
    return fw::MakeError(fmt::format("{}: {}", temp, written.error()));
  }
  if (::rename(temp.c_str(), userPath.c_str()) != 0) {
    // The text is taken before unlink, which may change errno.
    std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    return fw::MakeError(fmt::format("{}: {}", userPath, why));
  }
  // Syncing the folder makes the rename itself durable. A bare file name has an empty parent,
  // hence ".".
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}
