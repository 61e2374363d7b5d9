#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace fw {

/// The state of one connected game controller, in SDL's standard layout
/// (SDL_GameControllerButton, SDL_GameControllerAxis).
struct GameController {
  static constexpr int kButtonCount = 21;  // SDL_CONTROLLER_BUTTON_MAX in SDL 2.26
  static constexpr int kAxisCount = 6;     // SDL_CONTROLLER_AXIS_MAX

  int64_t instanceId = 0;
  std::string name;
  std::array<bool, kButtonCount> held{};
  std::array<bool, kButtonCount> pressed{};   ///< went down this frame
  std::array<bool, kButtonCount> released{};  ///< went up this frame
  /// Sticks -1..1 (y up is negative, as SDL reports it); triggers 0..1.
  std::array<float, kAxisCount> axes{};

  bool GetButton(int button) const { return button >= 0 && button < kButtonCount && held[button]; }
  bool GetButtonDown(int button) const { return button >= 0 && button < kButtonCount && pressed[button]; }
  bool GetButtonUp(int button) const { return button >= 0 && button < kButtonCount && released[button]; }
  float GetAxis(int axis) const { return axis >= 0 && axis < kAxisCount ? axes[axis] : 0.0f; }
};

}  // namespace fw
