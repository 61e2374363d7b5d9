#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class SplineComputer;
namespace ui {
class Image;
}
}  // namespace fw
namespace Dunmere {
class ForwardCharacterMover;
}

/// Puts a rider who has left the road back on it: one who has been off the road for
/// `offRoadSeconds` (further than `offRoadDistance` from every track spline), one stuck (the
/// finger down, yet not `stuckDistance` anywhere for `stuckSeconds`: against a building, a
/// wall, in a corner) and one fallen `fallDepth` below the road (off an edge). The screen fades
/// to black, the bicycle is set down at rest on the track's centre line `behind` units back
/// from the nearest point (never ahead of where it last was on the road), facing along the
/// track, and the screen fades back. On the player's object beside its mover; it watches only
/// while the player has control.
class RoadKeeper : public fw::Component {
  FW_COMPONENT(RoadKeeper)
 public:
  float offRoadDistance = 14.0f;
  float offRoadSeconds = 3.0f;
  float stuckDistance = 2.5f;
  float stuckSeconds = 2.5f;
  float fallDepth = 6.0f;
  float behind = 4.0f;
  float fadeOutSeconds = 0.25f;
  float fadeInSeconds = 0.35f;
  /// A full-screen image over the race, faded in and out around the put-back; none: no fade.
  fw::Ref<fw::ui::Image> fade;

  enum class Reason { None, OffRoad, Stuck, Fell };

  static void Describe(fw::TypeBuilder<RoadKeeper>& t);
  void FixedUpdate() override;

  /// Fades, puts the rider back and fades back now, as if `why` had been seen.
  void Recover(Reason why);
  bool recovering() const { return m_recovering; }
  int recoveries() const { return m_recoveries; }
  Reason lastReason() const { return m_lastReason; }
  static const char* ReasonName(Reason why);

 private:
  struct TrackPoint {
    fw::SplineComputer* spline = nullptr;
    double percent = 0;
    glm::vec3 position{0};
  };
  /// The nearest point on the level's track splines, or none without a level.
  TrackPoint Nearest(const glm::vec3& p) const;
  /// Where the rider goes back to: the nearest point, or the last one on the road if that is
  /// further back, then `behind` more.
  TrackPoint PutBackPoint(const glm::vec3& p) const;
  fw::Routine PutBack(Reason why);
  void SetFade(float alpha);
  void ResetWatch();
  Dunmere::ForwardCharacterMover* Mover();

  bool m_recovering = false;
  int m_recoveries = 0;
  Reason m_lastReason = Reason::None;
  float m_offRoadFor = 0;
  glm::vec3 m_anchor{0};
  double m_anchorAt = -1;
  fw::Ref<fw::SplineComputer> m_lastOnRoad;
  double m_lastOnRoadPercent = 0;
  int m_placements = -1;  // the mover's, when last seen
};
