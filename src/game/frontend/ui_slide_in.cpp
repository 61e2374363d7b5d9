/*
 * Slides a panel by blending a live position toward a resting one. Awake reads the resting
 * position from the RectTransform, OpenWindow shifts the live position by one screen size along
 * the axis slideType picks, and Update closes part of the gap each frame. startingPosition is
 * therefore the current position rather than a fixed origin, and Place writes it to the
 * RectTransform.
 */
#include "game/frontend/ui_slide_in.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_enum_field.h"

FW_UI_ENUM_FIELD(SlideType, "FromBottom", "FromTop", "FromLeft", "FromRight")

void UI_SlideIn::Describe(fw::TypeBuilder<UI_SlideIn>& t) {
  t.Field("slideType", &UI_SlideIn::slideType)
      .Field("smooth", &UI_SlideIn::smooth)
      .Method("OpenWindow", &UI_SlideIn::OpenWindow)
      .Method("CloseWindow", &UI_SlideIn::CloseWindow);
}
FW_REGISTER_COMPONENT(UI_SlideIn)

void UI_SlideIn::Awake() {
  rectObject = GetComponent<fw::ui::RectTransform>();
  if (fw::ui::RectTransform* r = rectObject.Get()) anchoredPosition = startingPosition = r->anchoredPosition();
  m_awake = true;
}

void UI_SlideIn::OnEnable() {
  // Before Awake has read the authored position, an opening would shift from zero and Awake would
  // then overwrite the result.
  if (m_awake) OpenWindow();
}

void UI_SlideIn::OpenWindow() {
  const fw::Screen& screen = engine().screen();
  switch (slideType) {
    case SlideType::FromBottom: startingPosition.y -= static_cast<float>(screen.height); break;
    case SlideType::FromTop: startingPosition.y += static_cast<float>(screen.height); break;
    case SlideType::FromLeft: startingPosition.x -= static_cast<float>(screen.width); break;
    case SlideType::FromRight: startingPosition.x += static_cast<float>(screen.width); break;
  }
  Place();
}

void UI_SlideIn::Update() {
  float t = std::clamp(smooth, 0.0f, 1.0f);
  // Smoothstep of the clamped setting: smooth 0.1 gives 0.01 * 2.8 = 0.028, so a panel 1000 units
  // away is 972 away after one frame; 0 never moves it and 1 arrives at once.
  float h = t * t * (3.0f - 2.0f * t);
  switch (slideType) {
    case SlideType::FromBottom:
    case SlideType::FromTop: startingPosition.y = anchoredPosition.y * h + startingPosition.y * (1.0f - h); break;
    case SlideType::FromLeft:
    case SlideType::FromRight: startingPosition.x = anchoredPosition.x * h + startingPosition.x * (1.0f - h); break;
  }
  Place();
}

void UI_SlideIn::CloseWindow() { anchoredPosition.y = static_cast<float>(engine().screen().height); }

void UI_SlideIn::Place() {
  if (fw::ui::RectTransform* r = rectObject.Get()) r->SetAnchoredPosition(startingPosition);
}
