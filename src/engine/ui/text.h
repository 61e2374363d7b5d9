#pragma once
#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_generator.h"

namespace fw::ui {

class Font;

/// A UTF-8 label drawn with a TrueType font in the element's rectangle. fontSize is in canvas
/// units; the glyphs are rasterised at the size they take on screen, so text stays sharp at
/// any canvas scale. bestFit picks the largest size in [minSize, maxSize] that fits.
class Text final : public Graphic {
  FW_COMPONENT(Text)
 public:
  static void Describe(TypeBuilder<Text>& t);

  std::string text;
  /// Asset path of a TrueType file (".ttf" assumed).
  std::string font = "Fonts/DejaVuSans";
  int fontSize = 14;
  float lineSpacing = 1.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;

  void SetText(std::string value) { text = std::move(value); }
  void SetFontSize(int size) { fontSize = size; }

  /// Width of the widest line and height of all lines at fontSize, canvas units, unwrapped.
  float preferredWidth() const;
  float preferredHeight() const;
  /// The size used at the last draw (differs from fontSize with bestFit).
  int shownFontSize() const { return m_shownSize; }

  /// Glyphs for a box, in canvas units relative to its bottom-left corner.
  const TextLayout& Layout(glm::vec2 boxSize, float canvasScale) const;

  void Populate(UiMeshBuilder& builder, const UiRect& rect, float canvasScale) override;

 private:
  std::shared_ptr<Font> LoadFont() const;

  // The last layout, reused while nothing that shapes it changes.
  struct CacheKey {
    std::string text, font;
    int fontSize = 0, minSize = 0, maxSize = 0;
    float lineSpacing = 0, scale = 0;
    glm::vec2 box{0.0f};
    TextAnchor alignment{};
    HorizontalWrapMode h{};
    VerticalWrapMode v{};
    bool bestFit = false;
    bool operator==(const CacheKey&) const = default;
  };
  mutable CacheKey m_cacheKey;
  mutable TextLayout m_cache;
  mutable bool m_cacheValid = false;
  mutable int m_shownSize = 0;
};

}  // namespace fw::ui
