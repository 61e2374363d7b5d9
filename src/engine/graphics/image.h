#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace fw {

/// An RGBA8 picture in memory, rows from the top. Sprites, font atlases and screenshots share
/// it; the renderer uploads an Image to the GPU the first time it is drawn and keeps the
/// texture for as long as the Image lives.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::string name;  ///< file or generator name, for logs
  /// Grows when the pixels change so that the renderer re-uploads.
  uint64_t version = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* Pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]; }
  const uint8_t* Pixel(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  }
};

using ImagePtr = std::shared_ptr<const Image>;

/// Decodes encoded image bytes (PNG or another stb_image format) to RGBA8; name is used in
/// messages.
Result<ImagePtr> DecodeImage(const std::string& bytes, const std::string& name);

}  // namespace fw
