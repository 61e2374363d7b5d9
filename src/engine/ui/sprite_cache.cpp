/*
 * Turns asset paths into decoded images and remembers each outcome in one unlocked, process-wide
 * map. Load goes through the current engine's assets and logs failures; LoadFile and Decode bypass
 * the map and hand errors back to the caller.
 */
#include "engine/ui/sprite_cache.h"

#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fw::ui {
namespace {
std::map<std::string, ImagePtr, std::less<>>& Cache() {
  static std::map<std::string, ImagePtr, std::less<>> cache;
  return cache;
}
}  // namespace

Result<ImagePtr> SpriteCache::Decode(const std::string& bytes, const std::string& name) {
  return DecodeImage(bytes, name);
}

Result<ImagePtr> SpriteCache::LoadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return MakeError(fmt::format("{}: cannot open", file));
  std::stringstream ss;
  ss << in.rdbuf();
  return Decode(ss.str(), file);
}

ImagePtr SpriteCache::Load(std::string_view assetPath) {
  auto& cache = Cache();
  Engine* engine = Engine::Current();
  // The root is part of the key, so "UI/a" under roots "x" and "y" makes two entries, "x/UI/a" and
  // "y/UI/a".
  std::string key = engine ? engine->assets().root() + "/" + std::string(assetPath) : std::string(assetPath);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  ImagePtr image;
  if (!engine) {
    Log::Error("sprite {}: no engine to load it from", assetPath);
  } else if (auto bytes = engine->assets().ReadBytes(assetPath, ".png"); !bytes) {
    Log::Error("sprite {}: {}", assetPath, bytes.error());
  } else if (auto decoded = Decode(bytes.value(), std::string(assetPath)); !decoded) {
    Log::Error("sprite {}", decoded.error());
  } else {
    image = decoded.value();
  }
  // Failures are stored as null too, so a bad path is neither read nor logged again until Clear,
  // even if the file has since appeared.
  cache.emplace(std::move(key), image);
  return image;
}

void SpriteCache::Clear() { Cache().clear(); }

}  // namespace fw::ui
