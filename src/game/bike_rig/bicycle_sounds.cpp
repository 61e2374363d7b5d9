#include "game/bike_rig/bicycle_sounds.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/configurable_joint.h"
#include "game/bike_rig/bicycle_controller.h"

void BicycleSounds::Describe(fw::TypeBuilder<BicycleSounds>& t) {
  t.Field("pedallingAudioSource", &BicycleSounds::pedallingAudioSource)
      .Field("freeWheelAudioSource", &BicycleSounds::freeWheelAudioSource)
      .Field("bodyHitAudioSource", &BicycleSounds::bodyHitAudioSource)
      .Field("tyreHitFAudioSource", &BicycleSounds::tyreHitFAudioSource)
      .Field("tyreHitRAudioSource", &BicycleSounds::tyreHitRAudioSource)
      .Field("bicycleController", &BicycleSounds::bicycleController);
}
FW_REGISTER_COMPONENT(BicycleSounds)

void BicycleSounds::Awake() {
  if (!instance) instance = this;
}

void BicycleSounds::Start() {
  if (!bicycleController) bicycleController = gameObject()->GetComponent<BicycleController>();
  // The joints take the rig's weight with a jolt on the first steps: that is no landing.
  rHitCoolDown = 1;
  // The loops only change volume and pitch from here on: they play from the start, silent at rest.
  for (fw::AudioSource* loop : {pedallingAudioSource.Get(), freeWheelAudioSource.Get()}) {
    if (!loop) continue;
    loop->loop = true;
    loop->volume = 0;
    if (loop->clip && !loop->isPlaying()) loop->Play();
  }
}

float BicycleSounds::LoopPitch(float speed) { return std::clamp(1.0f + 0.05f * speed, 1.0f, 3.0f); }

float BicycleSounds::RearJointForce() const {
  BicycleController* bike = bicycleController.Get();
  fw::ConfigurableJoint* joint = bike ? bike->rPhysicsWheelConfigJoint.Get() : nullptr;
  return joint ? glm::length(joint->currentForce()) : 0.0f;
}

void BicycleSounds::FixedUpdate() {
  // A landing's force lasts a physics step or two, and a slow frame runs several steps before
  // the next frame update: each step's force is looked at here (the previous step's, as this
  // runs before the next), so that the frame sees the hardest one.
  m_rearForcePeak = std::max(m_rearForcePeak, RearJointForce());
}

void BicycleSounds::Update() {
  BicycleController* bike = bicycleController.Get();
  if (!bike) return;
  const float force = std::max(m_rearForcePeak, RearJointForce());
  m_rearForcePeak = 0;
  Step(bike->speed(), force, time().deltaTime);
}

void BicycleSounds::Step(float v, float rearJointForce, float dt) {
  BicycleController* bike = bicycleController.Get();
  if (!bike) return;
  fw::AudioSource* pedal = pedallingAudioSource.Get();
  fw::AudioSource* free = freeWheelAudioSource.Get();
  const float raw = bike->rawCustomAccelerationAxis;
  if (v > 2.0f) {
    if (pedal) {
      if (raw > 0 && !bike->isAirborne) {
        pedal->pitch = LoopPitch(v);
        pedal->volume = std::clamp(bike->customAccelerationAxis + 0.5f, 0.0f, 1.0f);
      } else {
        pedal->volume = std::clamp(pedal->volume - dt, 0.2f, 1.0f);
      }
    }
    if (free) {
      if (raw < 1 || bike->isAirborne) {
        free->pitch = LoopPitch(v);
        free->volume = std::clamp(free->volume + 2.0f * dt, 0.0f, 1.0f);
      } else {
        free->volume = std::clamp(free->volume - 2.0f * dt, 0.0f, 1.0f);
      }
    }
  } else {
    if (pedal) pedal->volume = 0.25f * v;
    if (free) free->volume = 0.25f * v;
  }
  hopCoolDown = bike->bunnyHopInputState == 1 ? 1.0f : std::max(0.0f, hopCoolDown - 5.0f * dt);
  if (rearJointForce > kTyreHitForce && rHitCoolDown == 0 && hopCoolDown == 0) {
    if (fw::AudioSource* hitSource = tyreHitRAudioSource.Get()) {
      hitSource->pitch = std::clamp(rearJointForce / kTyreHitForce, 0.75f, 1.5f);
      hitSource->Play();
    }
    fw::Log::Debug("bicycle sounds: rear tyre hit, joint force {:.0f} N at {:.1f} m/s", rearJointForce, v);
    rHitCoolDown = 1;
  }
  rHitCoolDown = std::max(0.0f, rHitCoolDown - dt);
  // Twice a second in the debug log, for lining a recording of the mix up with the ride.
  m_sinceReport += dt;
  if (m_sinceReport >= 0.5f) {
    m_sinceReport = 0;
    fw::Log::Debug("bicycle sounds: {:.2f} s, {:.1f} m/s, pedalling pitch {:.2f} volume {:.2f}, free wheel pitch {:.2f} "
                   "volume {:.2f}",
                   time().time, v, pedal ? pedal->pitch : 0.0f, pedal ? pedal->volume : 0.0f, free ? free->pitch : 0.0f,
                   free ? free->volume : 0.0f);
  }
}
