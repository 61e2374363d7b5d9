#pragma once
#include <string>
#include <vector>

namespace fw {

/// A virtual axis driven by keys, game controller buttons (the d-pad) and a stick, smoothed the
/// way players expect from keyboard steering: the value moves towards the pressed direction at
/// `sensitivity` units per second, falls back to 0 at `gravity` units per second when nothing
/// is pressed, and jumps to 0 first when the direction reverses (`snap`). A stick pushed part
/// way aims the value part way; when several sources act at once the strongest one wins.
struct InputAxis {
  std::string name;
  std::vector<int> positiveKeys;  ///< SDL scancodes
  std::vector<int> negativeKeys;
  std::vector<int> positivePadButtons;  ///< SDL_GameControllerButton values, on any controller
  std::vector<int> negativePadButtons;
  int padAxis = -1;                     ///< SDL_GameControllerAxis, or -1 for none
  bool invertPadAxis = false;           ///< sticks report up as negative
  /// Stick travel ignored around the centre; the rest is rescaled to reach 1 at full travel.
  float padDeadZone = 0.2f;
  float sensitivity = 3.0f;
  float gravity = 3.0f;
  float dead = 0.001f;
  bool snap = true;

  /// Current smoothed value, -1..1.
  float value = 0.0f;
  /// The unsmoothed aim of this frame: -1, 0 or 1 from keys and buttons, or the stick's value.
  float raw = 0.0f;

  /// Moves the value one frame on. dt: unscaled seconds, so menus keep working while paused.
  void Step(float target, float dt);
};

/// A named button: any of its keys or game controller buttons held holds it.
struct InputButton {
  std::string name;
  std::vector<int> keys;        ///< SDL scancodes
  std::vector<int> padButtons;  ///< SDL_GameControllerButton values, on any controller
  bool held = false;
  bool pressed = false;   ///< went down this frame
  bool released = false;  ///< went up this frame
};

}  // namespace fw
