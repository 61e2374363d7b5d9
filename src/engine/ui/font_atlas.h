#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/graphics/image.h"

namespace fw::ui {

class Font;

/// Glyphs of one font at one pixel size, rasterised on first use into 512x512 RGBA pages
/// (white, coverage in alpha). A full page starts a new one, so texture coordinates handed out
/// never change.
class FontAtlas {
 public:
  static constexpr int kPageSize = 512;

  struct Glyph {
    int page = -1;           ///< -1: nothing to draw (a space)
    glm::ivec2 atlasPos{0};  ///< top-left pixel in the page
    glm::ivec2 size{0};
    glm::ivec2 offset{0};    ///< bitmap top-left relative to the pen on the baseline, y down
    float advance = 0;
  };

  FontAtlas(Font& font, int pixelSize) : m_font(font), m_pixelSize(pixelSize) {}

  const Glyph& GetGlyph(char32_t codepoint);
  int pixelSize() const { return m_pixelSize; }
  ImagePtr Page(int index) const { return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(index)] : nullptr; }
  size_t pageCount() const { return m_pages.size(); }

 private:
  Font& m_font;
  int m_pixelSize;
  std::unordered_map<char32_t, Glyph> m_glyphs;
  std::vector<std::shared_ptr<Image>> m_pages;
  int m_penX = 0, m_penY = 0, m_rowHeight = 0;
};

}  // namespace fw::ui
