#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class AudioSource;
}
class BicycleController;

/// The rig's sounds from the bicycle's motion: a pedalling loop while the rider pushes, a
/// free-wheel tick while coasting or in the air (both pitched up with speed and faded out
/// towards a standstill), and a rear tyre thump when the rear wheel's joint takes a hard hit,
/// at most once a second and never straight out of a hop. The force it hears is the hardest of
/// the physics steps since the last frame, so that a slow frame does not miss a landing. The
/// audio manager mutes and pauses the sources through `instance`. Both loops are started here:
/// nothing else plays them.
class BicycleSounds : public fw::Component {
  FW_COMPONENT(BicycleSounds)
 public:
  static inline fw::Ref<BicycleSounds> instance;
  /// Joint force (N) above which the rear tyre thumps; the pitch rises with force / this.
  static constexpr float kTyreHitForce = 1000.0f;

  fw::Ref<fw::AudioSource> pedallingAudioSource, freeWheelAudioSource, bodyHitAudioSource, tyreHitFAudioSource,
      tyreHitRAudioSource;
  float fHitCoolDown = 0, rHitCoolDown = 0, bHitCoolDown = 0, hopCoolDown = 0;
  fw::Ref<BicycleController> bicycleController;

  static void Describe(fw::TypeBuilder<BicycleSounds>& t);

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  /// One frame of the sound rules with the frame's speed and the rear joint's force.
  void Step(float speed, float rearJointForce, float dt);
  /// The pitch of both loops at a speed.
  static float LoopPitch(float speed);

 private:
  float RearJointForce() const;
  /// The strongest rear joint force of the physics steps since the last frame update.
  float m_rearForcePeak = 0;
  float m_sinceReport = 0;
};
