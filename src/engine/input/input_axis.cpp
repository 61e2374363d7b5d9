/*
 * Moves an axis value towards its target each frame, at separate rates for pressing and releasing.
 */
#include "engine/input/input_axis.h"

#include <algorithm>
#include <cmath>

namespace fw {
namespace {
float MoveTowards(float from, float to, float maxStep) {
  if (std::fabs(to - from) <= maxStep) return to;
  return from + (to > from ? maxStep : -maxStep);
}
}  // namespace

void InputAxis::Step(float target, float dt) {
  raw = target;
  dt = std::max(0.0f, dt);
  if (target != 0.0f) {
    if (snap && value != 0.0f && (value > 0.0f) != (target > 0.0f)) value = 0.0f;
    value = MoveTowards(value, target, sensitivity * dt);
  } else {
    value = MoveTowards(value, 0.0f, gravity * dt);
  }
  value = std::clamp(value, -1.0f, 1.0f);
  // Without the target check, a tiny first step under a held key, such as 3 * 0.0003 = 0.0009,
  // would be zeroed every frame.
  if (std::fabs(value) < dead && target == 0.0f) value = 0.0f;
}

}  // namespace fw
