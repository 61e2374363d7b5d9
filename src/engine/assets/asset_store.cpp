/*
 * Turns asset paths into files under one root folder and reads them as raw bytes or parsed JSON,
 * with failures returned as errors that name the path. Resolve is the common gate for Exists,
 * ReadBytes and LoadJson; it works on the text of the path and does not touch the disk.
 * ReadJsonFile takes a plain file path instead and goes around both the gate and the cache. Only
 * LoadJson keeps what it parsed, for later calls with the same path.
 */
#include "engine/assets/asset_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace fw {
namespace fs = std::filesystem;

AssetStore::AssetStore(std::string root) : m_root(std::move(root)) {}

Result<std::string> AssetStore::Resolve(std::string_view assetPath, std::string_view defaultExtension) const {
  if (assetPath.empty()) return MakeError("empty asset path");
  fs::path p{std::string(assetPath)};
  if (p.is_absolute()) return MakeError(fmt::format("asset path \"{}\" must be relative to the assets folder", assetPath));
  // Compared part by part, so "a/../b" is refused although it stays inside, while a name such as
  // "a..b" is allowed.
  for (const auto& part : p)
    if (part == "..") return MakeError(fmt::format("asset path \"{}\" may not leave the assets folder", assetPath));
  // With ".json" as the default, "ui/menu" becomes "ui/menu.json", but "menu.v2" already has an
  // extension and stays as it is.
  if (!p.has_extension() && !defaultExtension.empty()) p += std::string(defaultExtension);
  return (fs::path(m_root) / p).string();
}

bool AssetStore::Exists(std::string_view assetPath, std::string_view defaultExtension) const {
  auto r = Resolve(assetPath, defaultExtension);
  std::error_code ec;
  return r.ok() && fs::is_regular_file(r.value(), ec);
}

namespace {
// The byte at which arrays and objects first nest deeper than the limit, or npos. Brackets
// inside strings do not count.
size_t FindTooDeep(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      // With a limit of 2, "[[[" returns 2, the index of the third bracket. Whether brackets match
      // is left to the parser.
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string_view::npos;
}
}  // namespace

Result<nlohmann::json> AssetStore::ParseJson(std::string_view text, std::string_view source) {
  // Runs before the parser, so a text that nests too deeply is refused before a document is built
  // from it.
  if (size_t at = FindTooDeep(text, kMaxJsonDepth); at != std::string_view::npos)
    return MakeError(fmt::format("{}: JSON nests deeper than {} levels at byte {}", source, kMaxJsonDepth, at));
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // parse_error derives from the exception caught below, so it has to come first; it is the one
    // that carries a byte position.
    return MakeError(fmt::format("{}: malformed JSON at byte {}: {}", source, e.byte, e.what()));
  } catch (const nlohmann::json::exception& e) {  // out_of_range: a number too large for a double
    return MakeError(fmt::format("{}: malformed JSON: {}", source, e.what()));
  }
}

Result<nlohmann::json> AssetStore::ReadJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return MakeError(fmt::format("{}: cannot be opened", path));
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseJson(ss.str(), path);
}

Result<std::shared_ptr<const nlohmann::json>> AssetStore::LoadJson(std::string_view assetPath) {
  // The key is the path as the caller wrote it, so "a" and "a.json" are separate entries. Errors
  // are not stored, and a failed load is tried again next time.
  if (auto it = m_jsonCache.find(assetPath); it != m_jsonCache.end()) return it->second;
  auto file = Resolve(assetPath, ".json");
  if (!file) return MakeError(file.error());
  auto parsed = ReadJsonFile(file.value());
  if (!parsed) return MakeError(parsed.error());
  // Callers with the same key share this one document, hence the const.
  auto shared = std::make_shared<const nlohmann::json>(std::move(parsed).value());
  m_jsonCache.emplace(std::string(assetPath), shared);
  std::error_code ec;
  auto size = std::filesystem::file_size(file.value(), ec);
  // Counts the file's size on disk, not the memory the parsed document takes. If the size cannot
  // be read, the load still succeeds.
  if (!ec) m_jsonBytes += static_cast<int64_t>(size);
  return shared;
}

Result<std::string> AssetStore::ReadBytes(std::string_view assetPath, std::string_view defaultExtension) const {
  auto file = Resolve(assetPath, defaultExtension);
  if (!file) return MakeError(file.error());
  std::ifstream in(file.value(), std::ios::binary);
  if (!in) return MakeError(fmt::format("{}: cannot be opened", file.value()));
  std::stringstream ss;
  ss << in.rdbuf();
  // An empty file gives an empty string, not an error.
  return ss.str();
}

}  // namespace fw
