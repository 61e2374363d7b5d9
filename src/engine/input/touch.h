#pragma once
#include <cstdint>

#include <glm/glm.hpp>

namespace fw {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen as the game sees it during a frame. A touch that begins and ends
/// between two frames is still seen as Began on one frame and Ended on the next.
struct Touch {
  /// Small, stable while the finger is down: the lowest number no other touch uses.
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  /// Pixels, origin at the bottom left of the window.
  glm::vec2 position{0.0f};
  /// Movement since the previous frame, pixels (zero on the frame it began).
  glm::vec2 deltaPosition{0.0f};
  /// Where the finger landed.
  glm::vec2 startPosition{0.0f};
  /// True for the touch the mouse stands in for.
  bool simulated = false;
  /// The device's own id (SDL finger id), for the input system.
  int64_t deviceId = 0;
};

}  // namespace fw
