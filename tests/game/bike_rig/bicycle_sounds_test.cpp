// The rig's sounds from its motion, heard through the null audio device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/time.h"
#include "engine/graphics/mesh_data.h"
#include "engine/physics/mesh_collider.h"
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

// The real rig ridden over the park's features with the keys a player presses: what its joints
// feel and what the sounds make of it.
namespace {

struct Thump {
  double time;
  float pitch;
};

struct RiddenRig {
  explicit RiddenRig(double fps = 60, glm::vec3 start = {0, 0, 0}, float physicsStep = 0.02f) {
    ctx.engine().manualClock()->SetStep(1.0 / fps);
    ctx.time().fixedDeltaTime = physicsStep;
    audio = fw::AddAudio(ctx.engine(), {.nullDevice = true});
    rig_test::Ground(ctx);
    c = rig_test::SpawnRig(ctx, start);
  }
  void Feature(const std::string& mesh, float z) {
    nlohmann::json feature = {{"name", mesh}, {"position", {0, 0, z}}};
    feature["components"] = nlohmann::json::array({{{"type", "MeshCollider"}, {"mesh", mesh}}});
    auto loaded = ctx.Load({{"objects", nlohmann::json::array({feature})}});
    ASSERT_TRUE(loaded) << loaded.error();
  }
  /// Pedals (coasting on from `coastAbove` m/s) until the frame is past `z` or `seconds` ran
  /// out, noting when an impact is counted.
  void RideTo(float z, double seconds, float coastAbove = 100) {
    rig_test::Key(ctx, SDL_SCANCODE_UP, true);
    const double end = ctx.time().time + seconds;
    while (c->transform().position().z < z && ctx.time().time < end) {
      ctx.Frame();
      if (c->speed() > coastAbove) rig_test::Key(ctx, SDL_SCANCODE_UP, false);
      if (c->impactFrames == 30) impacts.push_back(ctx.time().time);
      if (c->isAirborne && tookOff < 0) tookOff = ctx.time().time;
    }
  }
  std::vector<Thump> Thumps() const {
    std::vector<Thump> out;
    for (auto& p : audio->device().played())
      if (p.clip == "TyreHit") out.push_back({p.time, p.pitch});
    return out;
  }
  fw::testing::TestContext ctx{rig_test::Systems()};
  fw::AudioSystem* audio = nullptr;
  BicycleController* c = nullptr;
  std::vector<double> impacts;
  double tookOff = -1;  // when it first left the ground
};

TEST(RiddenRig, LandingAKickerCountsAnImpactAndThumpsTheRearTyreOnce) {
  // Pedalling into the medium kicker and over its table: the take-off presses the rear tyre
  // well under the threshold, the landing on the table's far end well over it, the rear wheel
  // touching down a moment before the front slaps onto the down-slope. Also where a weak device
  // has set a coarser physics step before the park loads.
  struct Case {
    float step;
    bool setAfterTheRig;  // a device's quality settings applied once the scene is up
  };
  for (Case k : {Case{0.02f, false}, Case{0.05f, false}, Case{0.05f, true}}) {
    SCOPED_TRACE(testing::Message() << k.step << (k.setAfterTheRig ? " set after the rig came" : ""));
    RiddenRig r(60, {0, 0, 0}, k.setAfterTheRig ? 0.02f : k.step);
    r.Feature("Models/Park_KickerMedium.glb", 20);
    r.ctx.Frame();
    r.ctx.time().fixedDeltaTime = k.step;
    r.RideTo(42, 8);
    ASSERT_GT(r.c->transform().position().z, 42) << "it rode over the kicker and its table";
    EXPECT_FALSE(r.c->gameObject()->GetComponent<BicycleStatus>()->dislodged) << "and stayed on";
    ASSERT_EQ(r.impacts.size(), 1u) << "the front wheel's landing is one impact";
    const auto thumps = r.Thumps();
    ASSERT_EQ(thumps.size(), 1u) << "the rear wheel lands once, however many steps it presses";
    ASSERT_GE(r.tookOff, 0) << "it flew";
    EXPECT_GT(thumps[0].time, r.tookOff + 0.3) << "on landing, not at the take-off";
    EXPECT_LT(std::abs(thumps[0].time - r.impacts[0]), 0.6) << "with the front wheel's landing";
    EXPECT_GT(thumps[0].pitch, 1.0f);
    r.ctx.world().DestroyImmediate(r.c->transform().root()->gameObject());
    EXPECT_FLOAT_EQ(r.ctx.time().fixedDeltaTime, k.step) << "the park's step is handed back";
  }
}

TEST(RiddenRig, RollingOffALedgeThumpsOnceAtAnyFrameRate) {
  // A deck 0.8 m up that ends after 16 m: a drop with no take-off. A slow frame runs several
  // physics steps, a fast one none; the landing is heard all the same.
  for (double fps : {20.0, 30.0, 60.0, 144.0}) {
    RiddenRig r(fps, {0, 0.8f, 0});
    rig_test::Ground(r.ctx, {0, 0.4f, 5}, {6, 0.8f, 22});
    r.RideTo(30, 8);
    ASSERT_GT(r.c->transform().position().z, 30) << fps << " fps";
    const auto thumps = r.Thumps();
    ASSERT_EQ(thumps.size(), 1u) << fps << " fps";
    EXPECT_GT(thumps[0].time, 1.0) << "after the deck's end, not at the start";
  }
}

std::shared_ptr<fw::MeshData> Hump(float height, float length, float width) {
  // A raised cosine: no edge for a wheel to strike, as a smooth bump in the grass.
  auto m = std::make_shared<fw::MeshData>();
  const int steps = 24;
  for (int k = 0; k <= steps; ++k) {
    const float z = length * k / steps;
    const float y = height * 0.5f * (1 - std::cos(2 * glm::pi<float>() * k / steps));
    m->positions.push_back({-width / 2, y, z});
    m->positions.push_back({width / 2, y, z});
  }
  for (uint32_t k = 0; k < steps; ++k) {
    const uint32_t a = 2 * k;
    m->indices.insert(m->indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  return m;
}

TEST(RiddenRig, RidingOnFlatGroundOrOverASmoothBumpMakesNoThump) {
  for (float bump : {0.0f, 0.1f}) {
    RiddenRig r;
    if (bump > 0) {
      fw::GameObject* hump = r.ctx.Spawn("Bump");
      hump->transform().SetPosition({0, 0, 30});
      hump->AddComponent<fw::MeshCollider>()->SetMesh(Hump(bump, 2.0f, 4.0f));
    }
    r.RideTo(60, 10);
    ASSERT_GT(r.c->transform().position().z, 60) << "bump " << bump;
    for (const Thump& t : r.Thumps()) ADD_FAILURE() << "bump " << bump << ": a thump at " << t.time << " s";
  }
}

}  // namespace
