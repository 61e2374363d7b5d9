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
  for (const auto& part : p)
    if (part == "..") return MakeError(fmt::format("asset path \"{}\" may not leave the assets folder", assetPath));
  if (!p.has_extension() && !defaultExtension.empty()) p += std::string(defaultExtension);
  return (fs::path(m_root) / p).string();
}

bool AssetStore::Exists(std::string_view assetPath, std::string_view defaultExtension) const {
  auto r = Resolve(assetPath, defaultExtension);
  std::error_code ec;
  return r.ok() && fs::is_regular_file(r.value(), ec);
}

Result<nlohmann::json> AssetStore::ReadJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return MakeError(fmt::format("{}: cannot be opened", path));
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return nlohmann::json::parse(ss.str());
  } catch (const nlohmann::json::parse_error& e) {
    return MakeError(fmt::format("{}: malformed JSON at byte {}: {}", path, e.byte, e.what()));
  }
}

Result<std::shared_ptr<const nlohmann::json>> AssetStore::LoadJson(std::string_view assetPath) {
  if (auto it = m_jsonCache.find(assetPath); it != m_jsonCache.end()) return it->second;
  auto file = Resolve(assetPath, ".json");
  if (!file) return MakeError(file.error());
  auto parsed = ReadJsonFile(file.value());
  if (!parsed) return MakeError(parsed.error());
  auto shared = std::make_shared<const nlohmann::json>(std::move(parsed).value());
  m_jsonCache.emplace(std::string(assetPath), shared);
  return shared;
}

Result<std::string> AssetStore::ReadBytes(std::string_view assetPath, std::string_view defaultExtension) const {
  auto file = Resolve(assetPath, defaultExtension);
  if (!file) return MakeError(file.error());
  std::ifstream in(file.value(), std::ios::binary);
  if (!in) return MakeError(fmt::format("{}: cannot be opened", file.value()));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace fw
