#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/ui_enum_field.h"

namespace fw::ui {

/// How big a canvas unit is on screen. With ScaleWithScreenSize the layout is authored for
/// referenceResolution and scaled to the screen: matchWidthOrHeight 0 follows the width, 1 the
/// height, values between blend the two logarithmically (so 0.5 on a screen twice as wide and
/// as tall as the reference gives exactly 2). Expand and Shrink keep the whole reference
/// visible or fill the screen with it.
class CanvasScaler final : public Component {
  FW_COMPONENT(CanvasScaler)
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  static void Describe(TypeBuilder<CanvasScaler>& t);

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  /// Pixels per canvas unit with ConstantPixelSize.
  float scaleFactor = 1.0f;
  glm::vec2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;

  /// Pixels per canvas unit on a screen of this size.
  float ComputeScale(glm::vec2 screenPixels) const;
};

}  // namespace fw::ui

FW_UI_ENUM_FIELD(fw::ui::CanvasScaler::ScaleMode, "ConstantPixelSize", "ScaleWithScreenSize")
FW_UI_ENUM_FIELD(fw::ui::CanvasScaler::ScreenMatchMode, "MatchWidthOrHeight", "Expand", "Shrink")
