#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/pointer_handlers.h"

/// An on-screen button of the rig that reports `direction` while a finger holds it and 0
/// otherwise (forward and right carry 1, backward and left -1, hop and wheelie 1).
class MobileButtonHandler : public fw::Component, public fw::ui::IPointerDownHandler, public fw::ui::IPointerUpHandler {
  FW_COMPONENT(MobileButtonHandler)
 public:
  int buttonPressed = 0;
  int direction = 0;

  static void Describe(fw::TypeBuilder<MobileButtonHandler>& t);

  void OnPointerDown(fw::ui::PointerEventData& e) override;
  void OnPointerUp(fw::ui::PointerEventData& e) override;
};
