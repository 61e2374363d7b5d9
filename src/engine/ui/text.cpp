/*
 * Lays out a string with a font and emits one quad per laid-out glyph. Populate asks Layout for
 * the quads, and Layout reruns TextGenerator only when one of its inputs has changed. Generation
 * works in screen pixels, and the result is scaled back to canvas units before it is cached.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/ui_mesh_builder.h"
#include "engine/ui/utf8.h"

namespace fw::ui {

void Text::Describe(TypeBuilder<Text>& t) {
  t.Base<Graphic>()
      .Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("alignment", &Text::alignment)
      .Field("horizontalOverflow", &Text::horizontalOverflow)
      .Field("verticalOverflow", &Text::verticalOverflow)
      .Field("bestFit", &Text::bestFit)
      .Field("minSize", &Text::minSize)
      .Field("maxSize", &Text::maxSize)
      .Method("SetText", &Text::SetText);
}

std::shared_ptr<Font> Text::LoadFont() const { return Font::Load(font.empty() ? Font::kDefaultPath : font); }

float Text::preferredWidth() const {
  auto f = LoadFont();
  return f ? TextGenerator::Measure(*f, DecodeUtf8(text), std::max(1, fontSize), lineSpacing).x : 0.0f;
}

float Text::preferredHeight() const {
  auto f = LoadFont();
  return f ? TextGenerator::Measure(*f, DecodeUtf8(text), std::max(1, fontSize), lineSpacing).y : 0.0f;
}

const TextLayout& Text::Layout(glm::vec2 box, float scale) const {
  // The results are divided by scale below, so zero or less falls back to 1.
  scale = scale > 0 ? scale : 1.0f;
  // Anything that affects the layout must be in this key, or a change to it would show a stale
  // result. Colour is left out because Populate applies it to each quad.
  CacheKey key{text, font, fontSize, minSize, maxSize, lineSpacing, scale, box, alignment, horizontalOverflow,
               verticalOverflow, bestFit};
  if (m_cacheValid && key == m_cacheKey) return m_cache;

  TextLayout layout;
  auto f = LoadFont();
  if (f) {
    std::u32string codepoints = DecodeUtf8(text);
    TextSettings s;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.extents = box * scale;
    // Size 14 at scale 1.5 gives 21 pixels; tiny results are raised to 1.
    auto pixels = [&](int size) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale))); };
    int size = std::max(1, fontSize);
    if (bestFit) {
      // The largest size that fits; the smallest allowed one if none does.
      int lo = std::max(1, std::min(minSize, maxSize)), hi = std::max(lo, maxSize);
      size = lo;
      // Binary search, which relies on smaller sizes fitting whenever a larger one does. From 10
      // to 40 it tries 25 first; if that fits, it is kept and the search goes on in 26 to 40.
      while (lo <= hi) {
        int mid = (lo + hi) / 2;
        s.pixelSize = pixels(mid);
        // Trials ignore the field's vertical setting, which is put back after the loop for the
        // real layout.
        s.verticalOverflow = VerticalWrapMode::Overflow;
        bool fits = TextGenerator::Generate(*f, codepoints, s).fits;
        if (fits) {
          size = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      s.verticalOverflow = verticalOverflow;
    }
    s.pixelSize = pixels(size);
    m_shownSize = size;
    layout = TextGenerator::Generate(*f, codepoints, s);
    // Back from pixels to canvas units.
    for (auto& q : layout.quads) {
      q.min /= scale;
      q.max /= scale;
    }
    layout.size /= scale;
  }
  // Stored even when the font failed to load, so the empty layout is reused until an input
  // changes. The returned reference shows new contents after the next rebuild.
  m_cacheKey = std::move(key);
  m_cache = std::move(layout);
  m_cacheValid = true;
  return m_cache;
}

void Text::Populate(UiMeshBuilder& b, const UiRect& rect, float canvasScale) {
  if (text.empty()) return;
  const TextLayout& layout = Layout(rect.size(), canvasScale);
  glm::vec4 c = drawColor();
  for (const auto& q : layout.quads) {
    // Set for each quad, since glyphs of one text may sit on different textures.
    b.SetTexture(q.texture);
    b.Quad(rect.min + q.min, rect.min + q.max, q.uvAtMin, q.uvAtMax, c);
  }
}

FW_REGISTER_COMPONENT(Text)

}  // namespace fw::ui
