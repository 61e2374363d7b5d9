#include "engine/ui/sprite_cache.h"

#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

// Private copy of the decoder: every function static, so another part of the engine may bring
// its own without clashing at link time.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace fw::ui {
namespace {
std::map<std::string, ImagePtr, std::less<>>& Cache() {
  static std::map<std::string, ImagePtr, std::less<>> cache;
  return cache;
}
}  // namespace

Result<ImagePtr> SpriteCache::Decode(const std::string& bytes, const std::string& name) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                          &w, &h, &channels, 4);
  if (!pixels) return MakeError(fmt::format("{}: not a readable PNG or JPEG ({})", name, stbi_failure_reason()));
  auto image = std::make_shared<Image>();
  image->width = w;
  image->height = h;
  image->name = name;
  image->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return ImagePtr(std::move(image));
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
  cache.emplace(std::move(key), image);
  return image;
}

void SpriteCache::Clear() { Cache().clear(); }

}  // namespace fw::ui
