#pragma once
#include <cstdint>

#include <glm/glm.hpp>

namespace fw {
class Engine;
}

/// One finger as a physics step sees it. Pressed and released are edges: each one reaches
/// exactly one step, even when the frame it happened in ran no step at all (physics at 50 Hz
/// under 60 frames skips one frame in six).
struct FingerSample {
  bool pressed = false;
  bool held = false;
  bool released = false;
  glm::vec2 position{0};  ///< pixels, origin at the bottom left
  /// A key or button finger: it always lands at the landing point, wherever the steering keys
  /// or the stick had placed it before it went down, so letting go of them centres the turn.
  bool fromKeys = false;
  glm::vec2 landing{0};  ///< pixels; for key fingers only
};

/// The finger the mover reads: the first touch (the mouse stands in for one), or, on desktop,
/// a held key or gamepad button as a finger that lands at `landing` and is placed sideways
/// from there by the left/right keys or the stick. Touch wins while one is down.
class VirtualFinger {
 public:
  /// Where a key or button finger lands, as fractions of the screen.
  glm::vec2 landing{0.5f, 0.3f};
  /// Sideways reach of the keys and the stick at full deflection, fraction of screen width.
  float reach = 0.25f;

  /// The state for this physics step; edges of frames no step saw are delivered here.
  FingerSample SampleStep(fw::Engine& engine);
  /// Called every frame (Update) so that edges of frames without a physics step are kept.
  void ObserveFrame(fw::Engine& engine);

 private:
  struct Frame {
    bool held = false;
    bool down = false;
    bool up = false;
    bool fromKeys = false;
    glm::vec2 position{0};
    glm::vec2 landing{0};
  };
  const Frame& Current(fw::Engine& engine);

  Frame m_frame;
  uint64_t m_frameNumber = UINT64_MAX;
  uint64_t m_consumedFrame = UINT64_MAX;
  bool m_prevHeld = false;
  bool m_pendingDown = false;
  bool m_pendingUp = false;
};
