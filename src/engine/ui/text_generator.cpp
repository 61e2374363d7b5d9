/*
 * Lays text out in two passes: BreakLines cuts it into ranges of code points, then Generate drops
 * lines that are too low for the box, aligns the rest and emits a textured quad per drawable
 * glyph. Measure runs the same line breaker with wrapping off, so both agree on line widths and
 * heights. All lengths are pixels at the given glyph size, with y up from the bottom of the box.
 */
#include "engine/ui/text_generator.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/font_atlas.h"

namespace fw::ui {
namespace {

struct Line {
  size_t begin = 0, end = 0;  // code point range, trailing spaces excluded from the width
  float width = 0;
};

// Kerning counts only between neighbours inside the range, so a pair split by a line break adds
// nothing.
float RunWidth(Font& font, std::u32string_view t, size_t begin, size_t end, int px) {
  float w = 0;
  for (size_t i = begin; i < end; ++i) {
    w += font.Advance(t[i], px);
    if (i + 1 < end) w += font.Kerning(t[i], t[i + 1], px);
  }
  return w;
}

// Stops at begin, so a range of nothing but blanks becomes empty and has width 0.
size_t TrimEnd(std::u32string_view t, size_t begin, size_t end) {
  while (end > begin && (t[end - 1] == U' ' || t[end - 1] == U'\t')) --end;
  return end;
}

std::vector<Line> BreakLines(Font& font, std::u32string_view t, int px, float maxWidth, bool wrap, bool& overflowed) {
  std::vector<Line> lines;
  size_t start = 0;
  // The test is <= so that empty text still gives one empty line, and "a\n" gives two.
  while (start <= t.size()) {
    size_t nl = t.find(U'\n', start);
    size_t paraEnd = nl == std::u32string_view::npos ? t.size() : nl;
    if (!wrap) {
      Line l{start, paraEnd, RunWidth(font, t, start, TrimEnd(t, start, paraEnd), px)};
      lines.push_back(l);
    } else {
      size_t lineStart = start;
      while (true) {
        // Take words while they fit.
        size_t pos = lineStart, lastBreak = lineStart;
        float width = 0;
        bool broke = false;
        while (pos < paraEnd) {
          float adv = font.Advance(t[pos], px) + (pos > lineStart ? font.Kerning(t[pos - 1], t[pos], px) : 0.0f);
          bool space = t[pos] == U' ';
          // Spaces may hang past the edge, and a line takes at least one character, so a box
          // narrower than a glyph still makes progress.
          if (!space && width + adv > maxWidth + 0.01f && pos > lineStart) {
            // With 10 px advances, no kerning and a 35 px box, "ab cd" overflows at 'c' (40), so
            // the cut falls after the space and the line's width is 20.
            size_t cut = lastBreak > lineStart ? lastBreak : pos;  // at the last space, or mid-word
            // A split word makes Generate report fits as false even if every piece is narrow
            // enough.
            if (lastBreak == lineStart) overflowed = true;
            lines.push_back({lineStart, cut, RunWidth(font, t, lineStart, TrimEnd(t, lineStart, cut), px)});
            lineStart = cut;
            while (lineStart < paraEnd && t[lineStart] == U' ') ++lineStart;
            broke = true;
            break;
          }
          width += adv;
          if (space) lastBreak = pos + 1;
          ++pos;
        }
        if (!broke) {
          lines.push_back({lineStart, paraEnd, RunWidth(font, t, lineStart, TrimEnd(t, lineStart, paraEnd), px)});
          break;
        }
      }
    }
    if (nl == std::u32string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

glm::vec2 TextGenerator::Measure(Font& font, std::u32string_view text, int px, float lineSpacing) {
  bool overflowed = false;
  auto lines = BreakLines(font, text, px, 0, false, overflowed);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  float lineHeight = (font.Ascent(px) - font.Descent(px) + font.LineGap(px)) * lineSpacing;
  float h = lines.empty() ? 0 : lineHeight * static_cast<float>(lines.size() - 1) + font.Ascent(px) - font.Descent(px);
  return {w, h};
}

TextLayout TextGenerator::Generate(Font& font, std::u32string_view text, const TextSettings& s) {
  TextLayout out;
  int px = std::max(1, s.pixelSize);
  bool overflowed = false;
  bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  std::vector<Line> lines = BreakLines(font, text, px, s.extents.x, wrap, overflowed);

  float ascent = font.Ascent(px), descent = font.Descent(px);
  float lineHeight = (ascent - descent + font.LineGap(px)) * s.lineSpacing;
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    // Only whole lines stay, with half a pixel of tolerance: in the 47 px case above, a 40 px box
    // keeps two (31 px).
    size_t keep = 0;
    while (keep < lines.size() && lineHeight * static_cast<float>(keep) + ascent - descent <= s.extents.y + 0.5f) ++keep;
    if (keep < lines.size()) out.fits = false;
    lines.resize(keep);
  }
  out.lineCount = static_cast<int>(lines.size());
  if (lines.empty()) return out;

  float totalHeight = lineHeight * static_cast<float>(lines.size() - 1) + ascent - descent;
  float widest = 0;
  for (auto& l : lines) widest = std::max(widest, l.width);
  out.size = {widest, totalHeight};
  if (widest > s.extents.x + 0.5f || totalHeight > s.extents.y + 0.5f || overflowed) out.fits = false;

  // Relies on the order of TextAnchor: MiddleRight is 5, so column 2 and row 1.
  int column = static_cast<int>(s.alignment) % 3;  // 0 left, 1 centre, 2 right
  int row = static_cast<int>(s.alignment) / 3;     // 0 upper, 1 middle, 2 lower
  // Top edge of the text block: a 40 px block in a 100 px box starts at 100, 70 or 40.
  float top = row == 0 ? s.extents.y : row == 1 ? (s.extents.y + totalHeight) * 0.5f : totalHeight;

  FontAtlas& atlas = font.Atlas(px);
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    float baseline = std::round(top - ascent - lineHeight * static_cast<float>(li));
    float x = column == 0 ? 0.0f : column == 1 ? (s.extents.x - line.width) * 0.5f : s.extents.x - line.width;
    x = std::round(x);
    for (size_t i = line.begin; i < line.end; ++i) {
      char32_t cp = text[i];
      if (cp == U'\r') continue;
      const FontAtlas::Glyph& g = atlas.GetGlyph(cp);
      // A glyph without a page adds no quad but still moves the pen.
      if (g.page >= 0) {
        TextGlyphQuad q;
        // Only the drawn position is rounded; x keeps its fraction so rounding errors don't add up
        // along the line.
        float gx = std::round(x) + static_cast<float>(g.offset.x);
        float gyTop = baseline - static_cast<float>(g.offset.y);
        q.min = {gx, gyTop - static_cast<float>(g.size.y)};
        q.max = {gx + static_cast<float>(g.size.x), gyTop};
        float inv = 1.0f / static_cast<float>(FontAtlas::kPageSize);
        // Atlas rows run downwards, so the quad's bottom edge takes the larger v.
        q.uvAtMin = glm::vec2(static_cast<float>(g.atlasPos.x), static_cast<float>(g.atlasPos.y + g.size.y)) * inv;
        q.uvAtMax = glm::vec2(static_cast<float>(g.atlasPos.x + g.size.x), static_cast<float>(g.atlasPos.y)) * inv;
        q.texture = atlas.Page(g.page);
        out.quads.push_back(std::move(q));
      }
      x += g.advance;
      if (i + 1 < line.end) x += font.Kerning(cp, text[i + 1], px);
    }
  }
  return out;
}

}  // namespace fw::ui
