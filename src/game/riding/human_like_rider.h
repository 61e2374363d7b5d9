#pragma once
#include <deque>
#include <random>
#include <utility>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class SplineComputer;
}

/// A scripted finger that rides the way a person does, for tests and headless runs of what a
/// player meets, where the bot (AutoplayRider) rides the way a good bot does. It taps to start
/// and then only looks at the road ahead: no aim at ramps or the finish object, no trick to get
/// free when stuck (the game's own recovery has to do that). Its finger follows what the eyes
/// saw a reaction time ago, moves at a finger's speed, drifts and trembles, lands a little off
/// each time it comes down, and now and then lifts for no reason; it lets the bicycle coast
/// into bends that look sharp at speed.
///
/// With `swerveAfterLine` it turns hard away from the finish object once the finish line is
/// crossed, and then rides straight on wherever that points: the rider who misses the gift.
/// With `leaveRoadAfter` it turns off the road once, that many seconds into the race, and
/// rides straight on until the game puts it back.
class HumanLikeRider : public fw::Component {
  FW_COMPONENT(HumanLikeRider)
 public:
  /// Seconds in the menu before the tap.
  float startDelay = 1.0f;
  /// How late the finger follows the eyes, seconds: each race draws its own in this range.
  float reactionMin = 0.18f;
  float reactionMax = 0.32f;
  /// Drift of the finger, a share of half the screen width, and how slowly it wanders.
  float drift = 0.07f;
  float driftSeconds = 0.7f;
  /// Tremor of the finger, pixels.
  float tremor = 2.0f;
  /// How far from the middle a finger lands, pixels.
  float landingSpread = 60.0f;
  /// The fastest the finger moves across the screen, screen widths per second.
  float fingerSpeed = 2.5f;
  /// Lifts for no reason, per second, and their longest.
  float liftsPerSecond = 0.04f;
  float liftSeconds = 0.5f;
  bool swerveAfterLine = false;
  /// How long the swerve (and the turn off the road) holds the finger hard over.
  float swerveSeconds = 1.2f;
  /// Seconds of riding before it leaves the road; below 0: it never does.
  float leaveRoadAfter = -1.0f;

  static void Describe(fw::TypeBuilder<HumanLikeRider>& t);
  void Start() override;
  void Update() override;

  /// The swerve has begun (the line was crossed with swerveAfterLine on).
  bool swerved() const { return m_swerveFrom >= 0; }
  /// It left the road and was put back on it.
  bool cameBack() const { return m_cameBack; }

 private:
  fw::Routine Ride();
  void Drive();
  void Touch(int type, glm::vec2 position);
  fw::SplineComputer* TrackToFollow(const glm::vec3& position);
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }

  static constexpr int64_t kFinger = 5151;
  bool m_riding = false;
  bool m_fingerDown = false;
  glm::vec2 m_landing{0};
  float m_fingerX = 0;  // where the finger is, pixels
  float m_reaction = 0.25f;
  float m_drift = 0;
  std::deque<std::pair<double, float>> m_seen;  // (time, deflection) the eyes asked for
  double m_liftUntil = -1;
  double m_nextLift = -1;
  bool m_coasting = false;
  double m_swerveFrom = -1;
  float m_swerveSide = 1;
  double m_lastTime = -1;
  double m_controlAt = -1;
  double m_wanderFrom = -1;
  int m_wanderPlacements = 0;
  bool m_wandered = false;
  bool m_cameBack = false;
  fw::Ref<fw::SplineComputer> m_track;
  std::mt19937 m_rng;
};
