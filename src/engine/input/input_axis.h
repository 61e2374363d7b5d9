#pragma once
#include <string>
#include <vector>

namespace fw {

/// A virtual axis driven by keys, smoothed the way players expect from keyboard steering:
/// the value moves towards the pressed direction at `sensitivity` units per second, falls back
/// to 0 at `gravity` units per second when nothing is pressed, and jumps to 0 first when the
/// direction reverses (`snap`).
struct InputAxis {
  std::string name;
  std::vector<int> positiveKeys;  ///< SDL scancodes
  std::vector<int> negativeKeys;
  float sensitivity = 3.0f;
  float gravity = 3.0f;
  float dead = 0.001f;
  bool snap = true;

  /// Current smoothed value, -1..1.
  float value = 0.0f;
  /// -1, 0 or 1 from the keys held now.
  float raw = 0.0f;

  /// Moves the value one frame on. dt: unscaled seconds, so menus keep working while paused.
  void Step(float target, float dt);
};

}  // namespace fw
