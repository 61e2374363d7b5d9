/*
 * Rasterises a glyph on first request, copies its coverage into the current page and caches where
 * it went. The pen and row height describe the last page only; earlier pages get no more glyphs.
 */
#include "engine/ui/font_atlas.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace fw::ui {

const FontAtlas::Glyph& FontAtlas::GetGlyph(char32_t cp) {
  if (auto it = m_glyphs.find(cp); it != m_glyphs.end()) return it->second;
  Glyph g;
  g.advance = m_font.Advance(cp, m_pixelSize);
  Font::Bitmap bmp = m_font.Rasterize(cp, m_pixelSize);
  constexpr int kPad = 1;
  // Empty or oversized glyphs skip packing and are cached with page -1, keeping their advance.
  if (bmp.width > 0 && bmp.height > 0 && bmp.width + kPad <= kPageSize && bmp.height + kPad <= kPageSize) {
    // Shelf packing: fill a row left to right, open a new row below, a new page when full.
    if (m_pages.empty() || m_penX + bmp.width + kPad > kPageSize) {
      m_penX = 0;
      m_penY += m_rowHeight;
      m_rowHeight = 0;
    }
    if (m_pages.empty() || m_penY + bmp.height + kPad > kPageSize) {
      auto page = std::make_shared<Image>();
      page->width = page->height = kPageSize;
      page->rgba.assign(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
      page->name = fmt::format("{} {}px page {}", m_font.name(), m_pixelSize, m_pages.size());
      // Colour is white even where alpha is 0, so filtering at glyph edges mixes in no black.
      for (size_t i = 0; i < page->rgba.size(); i += 4) page->rgba[i] = page->rgba[i + 1] = page->rgba[i + 2] = 255;
      m_pages.push_back(page);
      m_penX = m_penY = m_rowHeight = 0;
    }
    Image& page = *m_pages.back();
    for (int y = 0; y < bmp.height; ++y)
      for (int x = 0; x < bmp.width; ++x)
        page.Pixel(m_penX + x, m_penY + y)[3] = bmp.pixels[static_cast<size_t>(y) * static_cast<size_t>(bmp.width) + static_cast<size_t>(x)];
    page.version++;
    g.page = static_cast<int>(m_pages.size()) - 1;
    g.atlasPos = {m_penX, m_penY};
    g.size = {bmp.width, bmp.height};
    g.offset = {bmp.offsetX, bmp.offsetY};
    m_penX += bmp.width + kPad;
    m_rowHeight = std::max(m_rowHeight, bmp.height + kPad);
  }
  // References to unordered_map elements survive rehashing, so returned glyphs stay valid as more
  // are added.
  return m_glyphs.emplace(cp, g).first->second;
}

}  // namespace fw::ui
