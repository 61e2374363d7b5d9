#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/result.h"

namespace fw {

/// Finds and caches asset files under the assets folder by engine path ("Levels/lvl12",
/// "Cycles/Bmx1", "Sounds/click.wav"). Paths are relative, '/'-separated, and may not leave the
/// folder. Main thread only (the async scene load reads files on a worker on its own).
class AssetStore {
 public:
  explicit AssetStore(std::string root);
  const std::string& root() const { return m_root; }

  /// The file for an asset path; a path without an extension gets defaultExtension.
  Result<std::string> Resolve(std::string_view assetPath, std::string_view defaultExtension = ".json") const;
  bool Exists(std::string_view assetPath, std::string_view defaultExtension = ".json") const;
  /// Parsed JSON, cached by path. Errors name the file and the parse position.
  Result<std::shared_ptr<const nlohmann::json>> LoadJson(std::string_view assetPath);
  Result<std::string> ReadBytes(std::string_view assetPath, std::string_view defaultExtension = "") const;
  void ClearCache() {
    m_jsonCache.clear();
    m_jsonBytes = 0;
  }
  /// The byte size of the files behind the cached documents (their parsed form is larger).
  int64_t cachedJsonBytes() const { return m_jsonBytes; }

  /// Reads and parses a JSON file outside any store (settings, profiles, tools).
  static Result<nlohmann::json> ReadJsonFile(const std::string& path);
  /// Parses JSON text from anywhere (files, the network); errors start with `source`. Never
  /// throws: malformed text, a number out of range (1e400) and nesting deeper than
  /// kMaxJsonDepth are errors, so that a hostile document cannot crash or exhaust the stack of
  /// whatever later copies or walks it.
  static Result<nlohmann::json> ParseJson(std::string_view text, std::string_view source);
  static constexpr int kMaxJsonDepth = 256;

 private:
  std::string m_root;
  std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> m_jsonCache;
  int64_t m_jsonBytes = 0;
};

}  // namespace fw
