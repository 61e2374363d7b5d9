/*
 * Loads textures through a cache shared by the whole process, and makes single-colour ones outside
 * it. The cache holds weak pointers keyed by resolved file, so it never keeps a texture alive;
 * LoadedBytes clears out the expired entries while it adds up the live ones.
 */
#include "engine/render/texture.h"

#include <map>

#include "engine/assets/asset_store.h"

namespace fw {

namespace {
std::map<std::string, std::weak_ptr<Texture>, std::less<>>& Cache() {
  static std::map<std::string, std::weak_ptr<Texture>, std::less<>> cache;
  return cache;
}
}  // namespace

int64_t Texture::LoadedBytes() {
  int64_t bytes = 0;
  std::erase_if(Cache(), [&](const auto& entry) {
    TexturePtr t = entry.second.lock();
    if (!t) return true;
    bytes += static_cast<int64_t>(t->image()->rgba.size());
    return false;
  });
  return bytes;
}

Result<TexturePtr> Texture::Load(AssetStore& assets, std::string_view assetPath) {
  auto& cache = Cache();
  auto file = assets.Resolve(assetPath, ".png");
  if (!file) return MakeError(file.error());
  // An expired entry falls through to a fresh decode, and the assignment below replaces it.
  if (auto it = cache.find(file.value()); it != cache.end())
    if (TexturePtr t = it->second.lock()) return t;
  auto bytes = assets.ReadBytes(assetPath, ".png");
  if (!bytes) return MakeError(bytes.error());
  auto image = DecodeImage(bytes.value(), file.value());
  if (!image) return MakeError(image.error());
  auto texture = std::make_shared<Texture>(image.value());
  cache[file.value()] = texture;
  return texture;
}

TexturePtr Texture::Solid(int width, int height, uint32_t rgba, std::string name) {
  auto image = std::make_shared<Image>();
  image->width = width;
  image->height = height;
  image->name = std::move(name);
  // Widened before multiplying, so that large sizes do not overflow int.
  image->rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < image->rgba.size(); i += 4) {
    // Red sits in the top byte: 0xFF8000FF gives 255, 128, 0, 255.
    image->rgba[i] = static_cast<uint8_t>(rgba >> 24);
    image->rgba[i + 1] = static_cast<uint8_t>(rgba >> 16);
    image->rgba[i + 2] = static_cast<uint8_t>(rgba >> 8);
    image->rgba[i + 3] = static_cast<uint8_t>(rgba);
  }
  return std::make_shared<Texture>(std::move(image));
}

}  // namespace fw
