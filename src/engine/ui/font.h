#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace fw::ui {

class FontAtlas;

/// A TrueType font (stb_truetype) and its glyph atlases, one per pixel size. Sizes are em
/// sizes in pixels. Main thread only.
class Font {
 public:
  static constexpr const char* kDefaultPath = "Fonts/DejaVuSans";

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// An asset path (".ttf" assumed), cached for the process. A font that cannot be read is
  /// logged once and the default font is used instead; null only if that fails too.
  static std::shared_ptr<Font> Load(std::string_view assetPath);
  static Result<std::shared_ptr<Font>> FromBytes(std::string bytes, std::string name);

  const std::string& name() const { return m_name; }

  /// Vertical metrics at a pixel size: ascent above the baseline (positive), descent below it
  /// (negative), gap between lines.
  float Ascent(int pixelSize) const;
  float Descent(int pixelSize) const;
  float LineGap(int pixelSize) const;
  float Advance(char32_t codepoint, int pixelSize) const;
  float Kerning(char32_t left, char32_t right, int pixelSize) const;

  FontAtlas& Atlas(int pixelSize);

  /// Renders one glyph as 8-bit coverage. offset is the bitmap's top-left corner relative to
  /// the pen on the baseline (y down).
  struct Bitmap {
    int width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
    std::basic_string<unsigned char> pixels;
  };
  Bitmap Rasterize(char32_t codepoint, int pixelSize) const;

 private:
  Font();
  float Scale(int pixelSize) const;

  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::string m_name;
  std::map<int, std::unique_ptr<FontAtlas>> m_atlases;
};

}  // namespace fw::ui
