#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/pointer_handlers.h"

/// The rig's drag surface: horizontal finger movement picks a steering side and sets how hard
/// the bicycle turns from how fast the finger moves. The bicycle controller reads the fields
/// every frame; `forward` is written by its Accelerate and Stop.
class TouchInput : public fw::Component,
                   public fw::ui::IPointerDownHandler,
                   public fw::ui::IPointerUpHandler,
                   public fw::ui::IDragHandler {
  FW_COMPONENT(TouchInput)
 public:
  int forward = 0;
  int backward = 0;
  int left = 0;
  int right = 0;
  int sprint = 0;
  float maxSensitivity = 5;
  float sensitivityLerpSpeed = 10;
  float steerSensitivity = 0;
  /// Drag deltas within ±minX pixels per event keep the current side: a resting finger jitters.
  float minX = 0.1f;
  float dragLimiter = 0.1f;

  float leanSensitivity() const { return steerSensitivity * 0.25f; }

  static void Describe(fw::TypeBuilder<TouchInput>& t);

  /// One drag event with a horizontal movement of dx pixels.
  void Drag(float dx);
  void Sprint();

  void OnPointerDown(fw::ui::PointerEventData& e) override;
  void OnPointerUp(fw::ui::PointerEventData& e) override;
  void OnDrag(fw::ui::PointerEventData& e) override;
};
