#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "engine/graphics/image.h"

namespace fw {

class AssetStore;

enum class TextureWrap { Repeat, Clamp };

/// A picture the renderer samples: an RGBA8 Image with sampling settings. The renderer builds
/// the mip chain on upload, skipping the top levels the quality settings' mipmap limit asks to
/// skip, and applies anisotropic filtering as the quality settings allow. Main thread only.
class Texture {
 public:
  explicit Texture(ImagePtr image) : m_image(std::move(image)) {}

  const ImagePtr& image() const { return m_image; }
  const std::string& name() const { return m_image->name; }
  int width() const { return m_image->width; }
  int height() const { return m_image->height; }

  TextureWrap wrap = TextureWrap::Repeat;
  bool mipmaps = true;
  /// 1 = none; used when the quality settings allow per-texture anisotropy.
  int anisoLevel = 4;

  /// A PNG (or other stb_image format) under the assets folder; cached while in use.
  static Result<std::shared_ptr<Texture>> Load(AssetStore& assets, std::string_view assetPath);
  /// Main-memory bytes of the loaded textures still in use (their decoded images); forgets the
  /// ones no longer used.
  static int64_t LoadedBytes();
  /// A solid colour image, for tests and fallbacks.
  static std::shared_ptr<Texture> Solid(int width, int height, uint32_t rgba, std::string name = "solid");

 private:
  ImagePtr m_image;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace fw
