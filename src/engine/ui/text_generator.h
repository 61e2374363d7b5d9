#pragma once
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/graphics/image.h"
#include "engine/ui/ui_enum_field.h"

namespace fw::ui {

class Font;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

/// One glyph of laid-out text, in pixels relative to the bottom-left of the text box (y up),
/// with the page texture it is drawn from and its texture coordinates (fw::Image convention).
struct TextGlyphQuad {
  glm::vec2 min{0.0f}, max{0.0f};
  glm::vec2 uvAtMin{0.0f}, uvAtMax{0.0f};
  ImagePtr texture;
};

struct TextSettings {
  int pixelSize = 14;
  float lineSpacing = 1.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  /// The box, pixels.
  glm::vec2 extents{0.0f};
};

struct TextLayout {
  std::vector<TextGlyphQuad> quads;
  /// Width of the widest line and height of all lines, pixels.
  glm::vec2 size{0.0f};
  int lineCount = 0;
  /// Every line is shown and none is wider than the box.
  bool fits = true;
};

/// Lays text out in a box: lines break at '\n' and, when wrapping, at spaces (a word longer
/// than the box breaks between letters); lines that do not fit under Truncate are dropped.
class TextGenerator {
 public:
  static TextLayout Generate(Font& font, std::u32string_view text, const TextSettings& settings);
  /// Width of the widest line without wrapping, and the height of all lines, pixels.
  static glm::vec2 Measure(Font& font, std::u32string_view text, int pixelSize, float lineSpacing = 1.0f);
};

}  // namespace fw::ui

FW_UI_ENUM_FIELD(fw::ui::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")
FW_UI_ENUM_FIELD(fw::ui::HorizontalWrapMode, "Wrap", "Overflow")
FW_UI_ENUM_FIELD(fw::ui::VerticalWrapMode, "Truncate", "Overflow")
