/*
 * Turns finger events into the steering fields. OnDrag hands each horizontal delta to Drag, which
 * eases the strength and picks a side. Between events both hold their last values, until
 * OnPointerUp clears them.
 */
#include "game/bike_rig/touch_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"

void TouchInput::Describe(fw::TypeBuilder<TouchInput>& t) {
  t.Field("forward", &TouchInput::forward)
      .Field("backward", &TouchInput::backward)
      .Field("left", &TouchInput::left)
      .Field("right", &TouchInput::right)
      .Field("sprint", &TouchInput::sprint)
      .Field("maxSensitivity", &TouchInput::maxSensitivity, fw::AtLeast(0))
      .Field("sensitivityLerpSpeed", &TouchInput::sensitivityLerpSpeed, fw::AtLeast(0))
      .Field("steerSensitivity", &TouchInput::steerSensitivity)
      .Field("minX", &TouchInput::minX, fw::AtLeast(0))
      .Field("dragLimiter", &TouchInput::dragLimiter, fw::AtLeast(0))
      .Method("Sprint", &TouchInput::Sprint);
}
FW_REGISTER_COMPONENT(TouchInput)

void TouchInput::Drag(float dx) {
  // A NaN would pass through the clamp and stay in steerSensitivity until the finger lifts.
  if (!std::isfinite(dx)) return;
  // With the default limiter of 0.1, a 30 pixel delta asks for 3, and 50 pixels or more reach the
  // cap of 5.
  const float wanted = std::clamp(std::abs(dx) * dragLimiter, 0.0f, maxSensitivity);
  // Capped at 1 so a long frame lands on the wanted value instead of overshooting it.
  const float rate = std::clamp(time().deltaTime * sensitivityLerpSpeed, 0.0f, 1.0f);
  steerSensitivity += (wanted - steerSensitivity) * rate;
  if (dx > minX) {
    left = 0;
    right = 1;
  } else if (dx < -minX) {
    left = -1;
    right = 0;
  }
  fw::Log::Debug("Drag: {}", dx);
  fw::Log::Debug("Left: {}, Right: {}, Steer Sensitivity: {:.2f}", left, right, steerSensitivity);
}

void TouchInput::Sprint() { sprint = 1; }

void TouchInput::OnPointerDown(fw::ui::PointerEventData&) { fw::Log::Debug("Pointer Down"); }

void TouchInput::OnPointerUp(fw::ui::PointerEventData&) {
  // Lifting the finger stops the steering at once; pedalling is the buttons' business.
  steerSensitivity = 0;
  backward = 0;
  left = 0;
  right = 0;
}

void TouchInput::OnDrag(fw::ui::PointerEventData& e) { Drag(e.delta.x); }
