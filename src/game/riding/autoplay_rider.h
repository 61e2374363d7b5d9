#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class SplineComputer;
}

/// A bot rider for headless runs, demos and tests. It starts the race as the tap-to-start
/// control does, then rides through the same input as a player: it holds a finger on the
/// screen and drags it sideways to follow the track, injected into the engine's input as
/// touches. It coasts (lifts the finger) when a bend ahead is too tight for its speed.
/// `skill` (0..1) sets how far ahead it looks, how firmly it steers and how much it wobbles.
class AutoplayRider : public fw::Component {
  FW_COMPONENT(AutoplayRider)
 public:
  float skill = 0.8f;
  /// Seconds in the menu before it taps to start.
  float startDelay = 0.5f;
  /// Chance that it presses the sprint booster in a race, and the seconds of riding before it
  /// does, as a player who wants the help would.
  float boostChance = 0.5f;
  float boostAfter = 8.0f;

  static void Describe(fw::TypeBuilder<AutoplayRider>& t);
  void Start() override;
  void Update() override;

  /// The screen flow's gameplay step: race on, the start events, the race controller's camera
  /// sequence.
  static void TapToStart();

  /// Signed angle in degrees from forward to the direction towards target in the ground
  /// plane; positive when the target is to the right.
  static float HeadingError(glm::vec3 forward, glm::vec3 toTarget);

 private:
  fw::Routine Ride();
  void Drive();
  void Touch(int type, glm::vec2 position);
  void MaybeBoost();
  fw::SplineComputer* TrackToFollow(const glm::vec3& position);

  static constexpr int64_t kFinger = 4242;
  bool m_riding = false;
  bool m_fingerDown = false;
  bool m_dragStarted = false;
  glm::vec2 m_landing{0};
  fw::Ref<fw::SplineComputer> m_track;
  fw::Ref<fw::GameObject> m_finish;
  std::vector<fw::Ref<fw::GameObject>> m_ramps;
  bool m_finishSearched = false;
  glm::vec3 m_lastPosition{0};
  double m_stuckSince = -1;
  double m_nextWobble = 0;
  float m_wobble = 0;
  double m_controlSince = -1;
  bool m_boostDecided = false;
  bool m_wantsBoost = false;
};
