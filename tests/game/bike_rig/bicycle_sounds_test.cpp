// The rig's sounds from its motion, heard through the null audio device.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_device.h"
#include "game/bike_rig/bicycle_sounds.h"
#include "rig_test_support.h"

namespace {

struct SoundRig {
  SoundRig() {
    audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
    rig_test::Ground(ctx);
    c = rig_test::SpawnRig(ctx);
    ctx.Frames(2);
    sounds = c->gameObject()->GetComponent<BicycleSounds>();
    c->SetEnabled(false);  // the steps below set the bicycle's state by hand
    sounds->rHitCoolDown = 0;
    audio->device().ClearPlayed();
  }
  int TyreHits() {
    int n = 0;
    for (auto& p : audio->device().played())
      if (p.clip == "TyreHit") ++n;
    return n;
  }
  fw::testing::TestContext ctx{rig_test::Systems()};
  fw::AudioSystem* audio = nullptr;
  BicycleController* c = nullptr;
  BicycleSounds* sounds = nullptr;
};

TEST(BicycleSounds, ARigStandingOnTheGroundMakesNoThump) {
  fw::testing::TestContext ctx{rig_test::Systems()};
  fw::AudioSystem* audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
  rig_test::Ground(ctx);
  rig_test::SpawnRig(ctx);
  ctx.Seconds(3);
  for (auto& p : audio->device().played()) EXPECT_NE(p.clip, "TyreHit") << p.time << " pitch " << p.pitch;
}

TEST(BicycleSounds, AHardRearHitThumpsAtTheCappedPitchAndTheNextSecondStaysSilent) {
  SoundRig r;
  ASSERT_NE(r.sounds, nullptr);
  const float dt = 1.0f / 60.0f;
  r.sounds->Step(5, 3 * BicycleSounds::kTyreHitForce, dt);
  ASSERT_EQ(r.TyreHits(), 1);
  EXPECT_FLOAT_EQ(r.audio->device().played().back().pitch, 1.5f);
  for (int i = 0; i < 58; ++i) r.sounds->Step(5, 3 * BicycleSounds::kTyreHitForce, dt);
  EXPECT_EQ(r.TyreHits(), 1) << "within the cool-down";
  for (int i = 0; i < 3; ++i) r.sounds->Step(5, 1.2f * BicycleSounds::kTyreHitForce, dt);
  EXPECT_EQ(r.TyreHits(), 2) << "a second later it thumps again";
  EXPECT_FLOAT_EQ(r.audio->device().played().back().pitch, 1.2f);
}

TEST(BicycleSounds, NoThumpAtTheThresholdOrStraightOutOfAHop) {
  SoundRig r;
  const float dt = 1.0f / 60.0f;
  r.sounds->Step(5, BicycleSounds::kTyreHitForce, dt);
  EXPECT_EQ(r.TyreHits(), 0);
  r.c->bunnyHopInputState = 1;
  r.sounds->Step(5, 2 * BicycleSounds::kTyreHitForce, dt);
  r.c->bunnyHopInputState = 0;
  for (int i = 0; i < 11; ++i) r.sounds->Step(5, 2 * BicycleSounds::kTyreHitForce, dt);
  EXPECT_EQ(r.TyreHits(), 0) << "the hop cool-down takes 0.2 s";
  for (int i = 0; i < 2; ++i) r.sounds->Step(5, 2 * BicycleSounds::kTyreHitForce, dt);
  EXPECT_EQ(r.TyreHits(), 1);
}

TEST(BicycleSounds, TheLoopsRiseInPitchWithSpeedAndFadeTowardsAStandstill) {
  SoundRig r;
  fw::AudioSource* pedal = r.sounds->pedallingAudioSource.Get();
  fw::AudioSource* free = r.sounds->freeWheelAudioSource.Get();
  ASSERT_TRUE(pedal && free);
  r.c->rawCustomAccelerationAxis = 1;
  r.c->customAccelerationAxis = 0.4f;
  r.c->isAirborne = false;
  float lastPitch = 0;
  for (float v : {4.0f, 10.0f, 30.0f, 60.0f}) {
    r.sounds->Step(v, 0, 0.02f);
    EXPECT_GE(pedal->pitch, lastPitch);
    lastPitch = pedal->pitch;
    EXPECT_FLOAT_EQ(pedal->pitch, std::min(1 + 0.05f * v, 3.0f));
    EXPECT_FLOAT_EQ(pedal->volume, 0.9f);
  }
  r.c->rawCustomAccelerationAxis = 0;  // coasting: the free wheel ticks, the pedalling fades to its floor
  for (int i = 0; i < 100; ++i) r.sounds->Step(12, 0, 0.02f);
  EXPECT_FLOAT_EQ(free->pitch, 1.6f);
  EXPECT_FLOAT_EQ(free->volume, 1.0f);
  EXPECT_FLOAT_EQ(pedal->volume, 0.2f);
  r.sounds->Step(1.5f, 0, 0.02f);
  EXPECT_FLOAT_EQ(free->volume, 0.375f);
  EXPECT_FLOAT_EQ(pedal->volume, 0.375f);
}

}  // namespace
