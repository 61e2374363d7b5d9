#pragma once
// Physics sources only: draws moving bodies and controllers between their last two steps.
#include <cstdint>
#include <vector>

namespace fw {
class Transform;
}

namespace fw::detail {

class WorldImpl;
struct PoseHistory;

/// Keeps each moving body's and controller's poses of the last two physics steps, writes the
/// pose between them that matches the frame's time into its Transform after Update (so that
/// LateUpdate, cameras and the renderer see smooth motion) and puts the simulated pose back at
/// the end of the frame, before anything steps or updates again. A Transform that game code
/// moved outside the physics steps is drawn where it was put (no sweep from the old pose),
/// and one moved after the write (LateUpdate) keeps that move, which the next step picks up.
class PoseInterpolator {
 public:
  /// After every physics step: the new pose becomes the latest, the old one the previous.
  void Record(WorldImpl& impl);
  /// `alpha`: the frame's time between the last step (0) and the next (1).
  void Apply(WorldImpl& impl, float alpha);
  /// Puts the simulated poses back; does nothing when none is written.
  void Restore(WorldImpl& impl);

 private:
  struct Pending {
    int depth;
    Transform* transform;
    PoseHistory* history;
    uint64_t* signature;
  };
  std::vector<Pending> m_pending;  // reused every frame
  bool m_written = false;
};

}  // namespace fw::detail
