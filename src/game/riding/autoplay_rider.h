#pragma once
#include <deque>
#include <random>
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
/// touches. It coasts (lifts the finger) when a bend ahead looks too tight for its speed.
///
/// `skill` (0..1) rides the way players of that skill do, all through the finger: a clumsy
/// rider looks less far ahead, reacts late (a wider line that brushes the scenery), wobbles,
/// lifts the finger now and then, coasts earlier and longer before bends than it needs to,
/// goes for fewer ramps and never presses the booster; a perfect one holds its line and
/// speed, takes every ramp it sees and presses the booster when it has decided to.
class AutoplayRider : public fw::Component {
  FW_COMPONENT(AutoplayRider)
 public:
  float skill = 0.8f;
  /// Seconds in the menu before it taps to start.
  float startDelay = 0.5f;
  /// Chance that a skilled rider presses the sprint booster in a race (a clumsy one never
  /// does; see BoostChance), and the seconds of riding before it does.
  float boostChance = 0.5f;
  float boostAfter = 8.0f;
  /// Off: the bot leaves the tap to start to someone else (a player, a scripted walk through
  /// the menus) and rides once the race is on.
  bool tapToStart = true;

  static void Describe(fw::TypeBuilder<AutoplayRider>& t);
  void Start() override;
  void Update() override;

  /// The screen flow's gameplay step: race on, the start events, the race controller's camera
  /// sequence.
  static void TapToStart();

  /// Signed angle in degrees from forward to the direction towards target in the ground
  /// plane; positive when the target is to the right.
  static float HeadingError(glm::vec3 forward, glm::vec3 toTarget);

  /// How a rider of a skill rides; all of it reaches the bicycle through the finger.
  struct Habits {
    float reactionSeconds = 0;  ///< how late the finger follows what the eyes want
    float comfortTurn = 1;      ///< share of the bicycle's turn rate it trusts itself with
    float bendSpan = 30;        ///< how far ahead it watches for bends, units
    float coastUntil = 1;       ///< a coast lasts until the speed is this share of what it thinks safe
    float liftsPerSecond = 0;   ///< rate of the finger lifting for no reason
    float liftSeconds = 0;      ///< longest such lift
    float rampChance = 1;       ///< chance it goes for a ramp it sees
  };
  static Habits HabitsFor(float skill);
  /// Chance of pressing the booster in a race at a skill: `boostChance` for a skilled rider,
  /// less for a middling one, none for a clumsy one.
  static float BoostChance(float skill, float boostChance);

 private:
  fw::Routine Ride();
  void Drive();
  void Touch(int type, glm::vec2 position);
  void MaybeBoost();
  fw::SplineComputer* TrackToFollow(const glm::vec3& position);
  bool GoesForRamp(fw::GameObject* ramp);
  float Delayed(double now, float deflection);

  static constexpr int64_t kFinger = 4242;
  bool m_riding = false;
  bool m_fingerDown = false;
  bool m_dragStarted = false;
  glm::vec2 m_landing{0};
  uint64_t m_pressedAtStep = 0;
  fw::Ref<fw::SplineComputer> m_track;
  fw::Ref<fw::GameObject> m_finish;
  std::vector<fw::Ref<fw::GameObject>> m_ramps;
  std::vector<std::pair<fw::Ref<fw::GameObject>, bool>> m_rampDecisions;
  bool m_finishSearched = false;
  Habits m_habits;
  // The bot's own draws, seeded from the race's generator once: what it does leaves the
  // race's random sequence alone, yet repeats from run to run with the same seed.
  std::mt19937 m_rng;
  std::deque<std::pair<double, float>> m_wanted;  // (time, deflection) the eyes asked for
  bool m_coasting = false;
  bool m_recovering = false;
  bool m_recoveryCoast = false;
  bool m_goingForFinish = false;
  double m_liftUntil = -1;
  double m_nextLift = -1;
  glm::vec3 m_progressFrom{0};
  double m_progressAt = -1;
  double m_unstickUntil = -1;
  float m_unstickSide = 1;
  double m_nextWobble = 0;
  float m_wobble = 0;
  double m_controlSince = -1;
  bool m_boostDecided = false;
  bool m_wantsBoost = false;
};
