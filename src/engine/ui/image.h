#pragma once
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_enum_field.h"

namespace fw::ui {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

/// A sprite (or a plain colour without one) filling the element's rectangle.
///
/// Simple stretches the picture; Sliced keeps the sprite's border at its pixel size and
/// stretches the middle (panels and buttons of any size); Filled shows only fillAmount (0..1)
/// of it: Horizontal from the left (fillOrigin 0) or right (1), Vertical from the bottom (0) or
/// top (1), Radial360 as a clock hand sweeping from the bottom (0), right (1), top (2) or left
/// (3), clockwise unless fillClockwise is false. preserveAspect fits the picture inside the
/// rectangle without distortion (Simple and Filled).
class Image final : public Graphic {
  FW_COMPONENT(Image)
 public:
  static void Describe(TypeBuilder<Image>& t);

  Sprite sprite;
  /// "imageType" in scene files ("type" names the component there).
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1.0f;
  bool preserveAspect = false;

  void SetSprite(const Sprite& s) { sprite = s; }
  void SetSprite(ImagePtr image) { sprite = Sprite::FromImage(std::move(image)); }
  /// Clamped to 0..1.
  void SetFillAmount(float amount);
  /// Sizes the rectangle to the sprite's pixels (anchors joined at anchorMin). Does nothing
  /// without a sprite or a RectTransform.
  void SetNativeSize();

  void Populate(UiMeshBuilder& builder, const UiRect& rect, float canvasScale) override;

 private:
  UiRect AspectFitted(const UiRect& rect, glm::vec2 spriteSize) const;
  void PopulateSliced(UiMeshBuilder& b, const UiRect& r, glm::vec2 spriteSize, const glm::vec4& c);
  void PopulateFilled(UiMeshBuilder& b, const UiRect& r, const glm::vec4& c);
  void PopulateRadial(UiMeshBuilder& b, const UiRect& r, const glm::vec4& c);
};

}  // namespace fw::ui

FW_UI_ENUM_FIELD(fw::ui::ImageType, "Simple", "Sliced", "Filled")
FW_UI_ENUM_FIELD(fw::ui::FillMethod, "Horizontal", "Vertical", "Radial360")
