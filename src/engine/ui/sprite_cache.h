#pragma once
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "engine/graphics/image.h"

namespace fw::ui {

/// Loads PNG (and JPEG) pictures into fw::Image once per file and keeps them for the process.
/// Main thread only.
class SpriteCache {
 public:
  /// An asset path ("UI/button", ".png" assumed) under the current engine's assets folder.
  /// A missing or broken file is logged once, naming the file, and gives null.
  static ImagePtr Load(std::string_view assetPath);
  /// A file on disk, not cached.
  static Result<ImagePtr> LoadFile(const std::string& file);
  /// Decodes PNG/JPEG bytes.
  static Result<ImagePtr> Decode(const std::string& bytes, const std::string& name);
  static void Clear();
};

}  // namespace fw::ui
