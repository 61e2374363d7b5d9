/*
 * Wraps stb_truetype: FromBytes parses a font, Load adds a process-wide cache and a fallback, and
 * the metric and raster methods answer in pixels for a given size. They all go through Scale, so
 * layout and bitmaps agree. Atlas creates one FontAtlas per size, which calls back into Advance
 * and Rasterize for its glyphs.
 */
#include "engine/ui/font.h"

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"

// Private copy of the rasteriser, every function static.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace fw::ui {

// info points into bytes rather than copying them, so bytes must stay unchanged for as long as the
// font is used.
struct Font::Impl {
  std::string bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
};

Font::Font() : m_impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::FromBytes(std::string bytes, std::string name) {
  std::shared_ptr<Font> f(new Font());
  f->m_name = std::move(name);
  // Moved to its final place before parsing, since stbtt_InitFont keeps the data pointer.
  f->m_impl->bytes = std::move(bytes);
  const auto* data = reinterpret_cast<const unsigned char*>(f->m_impl->bytes.data());
  int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (f->m_impl->bytes.size() < 12 || offset < 0 || !stbtt_InitFont(&f->m_impl->info, data, offset))
    return MakeError(fmt::format("{}: not a TrueType font", f->m_name));
  stbtt_GetFontVMetrics(&f->m_impl->info, &f->m_impl->ascent, &f->m_impl->descent, &f->m_impl->lineGap);
  return f;
}

// The key includes the asset root, so the same path under another root is loaded separately.
// Failures are cached too: a later call returns the stored fallback or null without reading or
// logging again.
std::shared_ptr<Font> Font::Load(std::string_view assetPath) {
  static std::map<std::string, std::shared_ptr<Font>, std::less<>> cache;
  Engine* engine = Engine::Current();
  std::string key = (engine ? engine->assets().root() + "/" : std::string()) + std::string(assetPath);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<Font> font;
  if (!engine) {
    Log::Error("font {}: no engine to load it from", assetPath);
  } else if (auto bytes = engine->assets().ReadBytes(assetPath, ".ttf"); !bytes) {
    Log::Error("font {}: {}", assetPath, bytes.error());
  } else if (auto f = FromBytes(std::move(bytes).value(), std::string(assetPath)); !f) {
    Log::Error("font {}", f.error());
  } else {
    font = f.value();
  }
  // The path check ends the recursion when the default font itself cannot be loaded.
  if (!font && assetPath != kDefaultPath) {
    Log::Warning("font {}: using {} instead", assetPath, kDefaultPath);
    font = Load(kDefaultPath);
  }
  cache.emplace(std::move(key), font);
  return font;
}

// Maps the em square to pixelSize: with 2048 units per em, 32 pixels give 1/64, so an ascent of
// 1600 units becomes 25 pixels.
float Font::Scale(int pixelSize) const {
  return stbtt_ScaleForMappingEmToPixels(&m_impl->info, static_cast<float>(pixelSize));
}

float Font::Ascent(int px) const { return static_cast<float>(m_impl->ascent) * Scale(px); }
float Font::Descent(int px) const { return static_cast<float>(m_impl->descent) * Scale(px); }
float Font::LineGap(int px) const { return static_cast<float>(m_impl->lineGap) * Scale(px); }

float Font::Advance(char32_t cp, int px) const {
  int advance = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&m_impl->info, static_cast<int>(cp), &advance, &lsb);
  return static_cast<float>(advance) * Scale(px);
}

float Font::Kerning(char32_t a, char32_t b, int px) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&m_impl->info, static_cast<int>(a), static_cast<int>(b))) *
         Scale(px);
}

Font::Bitmap Font::Rasterize(char32_t cp, int px) const {
  Bitmap out;
  float scale = Scale(px);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBitmapBox(&m_impl->info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
  out.width = std::max(0, x1 - x0);
  out.height = std::max(0, y1 - y0);
  out.offsetX = x0;
  // Usually negative, because y runs down and most glyphs rise above the baseline.
  out.offsetY = y0;
  if (out.width == 0 || out.height == 0) return out;
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  // The stride equals the width, so rows are packed without gaps, as FontAtlas expects when it
  // copies them.
  stbtt_MakeCodepointBitmap(&m_impl->info, out.pixels.data(), out.width, out.height, out.width, scale, scale,
                            static_cast<int>(cp));
  return out;
}

FontAtlas& Font::Atlas(int pixelSize) {
  auto it = m_atlases.find(pixelSize);
  if (it == m_atlases.end()) it = m_atlases.emplace(pixelSize, std::make_unique<FontAtlas>(*this, pixelSize)).first;
  return *it->second;
}

}  // namespace fw::ui
