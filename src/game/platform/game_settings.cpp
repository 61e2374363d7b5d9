/*
 * Turns a JSON file into a GameSettings value without ever failing the caller: an unreadable file
 * or a non-object root gives the built-in values, and a value of the wrong type leaves just its
 * own field at the default. Load returns a fresh value and does not touch Current(), which the
 * caller must assign.
 */
#include "game/platform/game_settings.h"

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace {
// Once, left to right: an assets folder whose own name holds the token is not expanded again.
void Expand(std::string& s, const std::string& assetsDir) {
  const std::string token = "{assets}";
  for (size_t pos = 0; (pos = s.find(token, pos)) != std::string::npos; pos += assetsDir.size())
    s.replace(pos, token.size(), assetsDir);
}
}  // namespace

GameSettings& GameSettings::Current() {
  static GameSettings settings;
  return settings;
}

GameSettings GameSettings::Load(const std::string& path, const std::string& assetsDir) {
  GameSettings s;
  auto doc = fw::AssetStore::ReadJsonFile(path);
  if (!doc) {
    fw::Log::Warning("game settings: {}; using built-in values", doc.error());
    return s;
  }
  const auto& j = doc.value();
  if (!j.is_object()) {
    fw::Log::Warning("game settings {}: expected an object; using built-in values", path);
    return s;
  }
  // Leaves out untouched when the key is absent or not a string, so the member's initial value is
  // the fallback.
  auto text = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (j[key].is_string()) out = j[key].get<std::string>();
    else fw::Log::Warning("game settings {}: \"{}\" must be a text; keeping \"{}\"", path, key, out);
  };
  text("probeUrl", s.probeUrl);
  text("remoteConfigUrl", s.remoteConfigUrl);
  text("eventUploadUrl", s.eventUploadUrl);
  text("analyticsDependencyStatus", s.analyticsDependencyStatus);
  if (j.contains("probeIntervalSeconds")) {
    if (j["probeIntervalSeconds"].is_number() && j["probeIntervalSeconds"].get<double>() > 0)
      s.probeIntervalSeconds = j["probeIntervalSeconds"].get<float>();
    else
      fw::Log::Warning("game settings {}: \"probeIntervalSeconds\" must be a positive number", path);
  }
  // A misspelt key would otherwise go unnoticed. A new setting must be added to this list too, or
  // it is reported as unknown; "comment" is accepted and ignored.
  for (auto& [key, value] : j.items())
    if (key != "probeUrl" && key != "remoteConfigUrl" && key != "eventUploadUrl" && key != "analyticsDependencyStatus" &&
        key != "probeIntervalSeconds" && key != "comment")
      fw::Log::Warning("game settings {}: unknown key \"{}\"", path, key);
  Expand(s.remoteConfigUrl, assetsDir);
  Expand(s.eventUploadUrl, assetsDir);
  Expand(s.probeUrl, assetsDir);
  return s;
}
