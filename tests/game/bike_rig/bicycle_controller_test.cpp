// The controller's steps on their own, on the shipped rig in a headless world.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/physics/configurable_joint.h"
#include "rig_test_support.h"

namespace {

// The shipped rig on flat ground after 30 frames, so that it has settled on its wheels before a
// test calls a step directly.
struct Rig {
  Rig() {
    rig_test::Ground(ctx);
    c = rig_test::SpawnRig(ctx);
    ctx.Frames(30);
  }
  fw::testing::TestContext ctx{rig_test::Systems()};
  BicycleController* c = nullptr;
};

TEST(BicycleController, AxesMoveTowardsTheInstructionAndFallBackKeepingTheirSign) {
  struct Case {
    float axis, instruction, s, g, dt, expected;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 5, 5, 0.1f, 0.5f},   {0.9f, 1.0f, 5, 5, 0.1f, 1.0f},    // clamped at 1
      {0.0f, 2.0f, 1, 1, 0.25f, 0.5f},  // a button's doubled instruction
      {-0.6f, 0.0f, 5, 1, 0.25f, -0.35f}, {0.2f, 0.0f, 5, 5, 0.1f, 0.0f},  // decays to 0, never past it
      {0.5f, -1.0f, 1, 1, 0.25f, 0.25f},  // reversing input walks back through the range
  };
  for (const Case& k : cases)
    EXPECT_NEAR(BicycleController::SmoothAxis(k.axis, k.instruction, k.s, k.g, k.dt), k.expected, 1e-6f)
        << k.axis << " towards " << k.instruction;
}

// Sets the hop state by hand and calls the step directly. The velocity is read just before and
// after with no physics step between, so gravity does not enter into the difference.
TEST(BicycleController, AHopReleasedInTheAirStartsTheTimerButPushesNothing) {
  for (bool airborne : {false, true}) {
    Rig r;
    ASSERT_NE(r.c, nullptr);
    r.c->isBunnyHopping = true;
    r.c->bunnyHopAmount = 0.8f;
    r.c->isAirborne = airborne;
    // -1 is the release. On the ground it must add bunnyHopAmount times bunnyHopStrength to the
    // upward velocity.
    r.c->bunnyHopInputState = -1;
    const float before = r.c->rb->velocity().y;
    r.c->BunnyHop(1.0f / 60.0f);
    const float kick = r.c->rb->velocity().y - before;
    EXPECT_NEAR(kick, airborne ? 0.0f : 0.8f * r.c->bunnyHopStrength, 1e-3f) << "airborne " << airborne;
    // 0.45 s and then 0.1 s more fall on either side of the half-second limit.
    r.ctx.Seconds(0.45);
    EXPECT_TRUE(r.c->isBunnyHopping) << "the hop lasts half a second";
    r.ctx.Seconds(0.1);
    EXPECT_FALSE(r.c->isBunnyHopping);
  }
}

// With the speed at zero the sway must take its clamp of 1.5 and stay finite. The build-up reads
// 0.5 + 0.02 = 0.52, and the steering effect applies the factor 1.5 a second time.
TEST(BicycleController, AtRestTheSwayUsesItsUpperClampAndTheLeanIsNothing) {
  Rig r;
  r.c->crankSpeed = 180;  // sin(-(180 + 90)°) = 1
  r.c->pickUpSpeed = 0.5f;
  r.c->customLeanAxis = 1;
  r.c->customAccelerationAxis = 1;
  r.c->sprint = true;  // keep the build-up rising so it reads 0.5 + dt
  const float dt = 0.02f;
  r.c->SwayAndLean(0.0f, dt);
  const float pick = 0.5f + dt;
  EXPECT_NEAR(r.c->cycleOscillation, pick * r.c->oscillationAmount * 1.5f, 1e-5f);
  EXPECT_NEAR(r.c->oscillationSteerEffect, r.c->cycleOscillation * r.c->oscillationAffectSteerRatio * 1.5f, 1e-5f);
  EXPECT_EQ(r.c->turnLeanAmount, 0.0f);
  EXPECT_TRUE(std::isfinite(r.c->oscillationSteerEffect));
}

// The rows pin both limits as strict: a fall of exactly -1 or a stop of exactly 200 is no impact,
// while -2 followed by 200.5 is.
TEST(BicycleController, AnImpactNeedsAHardStopRightAfterAFall) {
  struct Case {
    float previousY, nowY;
    bool impact;
  };
  const Case cases[] = {{-2, 250, true}, {-1, 250, false}, {-2, 200, false}, {-2, 200.5f, true}, {3, 900, false}};
  for (const Case& k : cases) {
    Rig r;
    const float dt = 0.02f;
    r.c->lastVelocity = glm::vec3(0);
    // The step is fed positions and derives the velocity from them. With dt 0.02, going from 0 to
    // -0.04 reads as -2, and on to 4.96 as 250.
    r.c->TrackFrontWheelVelocity(glm::vec3(0, k.previousY * dt, 0), dt);
    r.c->TrackFrontWheelVelocity(glm::vec3(0, k.previousY * dt + k.nowY * dt, 0), dt);
    EXPECT_EQ(r.c->impactFrames, k.impact ? 30 : 0) << k.previousY << " then " << k.nowY;
  }
  // During the impact steps the bicycle counts as airborne, though both wheels are down.
  Rig r;
  r.c->lastVelocity = glm::vec3(0);
  r.c->TrackFrontWheelVelocity({0, -2 * 0.02f, 0}, 0.02f);
  r.c->TrackFrontWheelVelocity({0, -2 * 0.02f + 250 * 0.02f, 0}, 0.02f);
  r.c->PhysicsStep(0.02f);
  EXPECT_TRUE(r.c->isAirborne);
  // The bound of 40 exceeds the 30 impact steps, so a counter that never runs down fails the test
  // and does not hang it. The extra step afterwards works out isAirborne afresh.
  for (int i = 0; i < 40 && r.c->impactFrames > 0; ++i) r.c->PhysicsStep(0.02f);
  r.c->PhysicsStep(0.02f);
  EXPECT_FALSE(r.c->isAirborne) << "grounded again once the impact is over";
}

// Three samples at one per frame, read four times. The acceleration axis rises by one step for
// each of the first two samples and then stays, and the last sample's steering of 1 must leave the
// axis at 0.
TEST(BicycleController, PlaybackStopsFeedingInputOneSampleBeforeTheEnd) {
  Rig r;
  WayPointSystem w;
  w.frameIncrement = 1;
  const glm::vec3 p = r.c->transform().position();
  const glm::quat q = r.c->transform().rotation();
  w.Append(p, q, {0, 1}, false, 0);
  w.Append(p, q, {0, 1}, true, 0);
  w.Append(p, q, {1, 1}, false, 0);
  r.c->StartPlayback(w);
  std::vector<float> accel;
  std::vector<bool> sprints;
  for (int i = 0; i < 4; ++i) {
    r.c->ReadInput(1.0f / 60.0f);
    accel.push_back(r.c->customAccelerationAxis);
    sprints.push_back(r.c->sprint);
  }
  const float step = 1.0f / 60.0f;
  EXPECT_NEAR(accel[0], step, 1e-6f);
  EXPECT_NEAR(accel[1], 2 * step, 1e-6f);
  EXPECT_NEAR(accel[2], 2 * step, 1e-6f) << "the last sample feeds nothing";
  EXPECT_NEAR(accel[3], 2 * step, 1e-6f);
  EXPECT_TRUE(sprints[1]);
  EXPECT_EQ(r.c->customSteerAxis, 0.0f) << "the last sample's steering is never used";
}

// The shipped prefab with one thing broken, loaded as a scene document.
nlohmann::json BrokenRig(const std::function<void(nlohmann::json&)>& breakIt) {
  std::ifstream in(std::string(FW_ASSETS_DIR) + "/Rig/BicycleRig.json");
  nlohmann::json doc = nlohmann::json::parse(in);
  // The file is parsed anew on each call, so one case's damage does not reach the next.
  breakIt(doc);
  return nlohmann::json{{"objects", nlohmann::json::array({doc})}};
}

// Returns a reference into the document, so callers edit the rig in place. It throws when the type
// is absent, so a changed prefab fails loudly.
nlohmann::json& Component(nlohmann::json& object, const std::string& type) {
  for (auto& c : object["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no " + type);
}

// Each row removes one thing the controller depends on. The load itself must still succeed; the
// controller has to notice, name the missing part in the log and disable itself.
TEST(BicycleController, ARigWithAMissingPartSaysWhatAndSwitchesItselfOff) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> breakIt;
    const char* logged;
  };
  const Case cases[] = {
      {"no front wheel", [](nlohmann::json& d) { Component(d["children"][0], "BicycleController").erase("fPhysicsWheel"); },
       "missing fPhysicsWheel"},
      {"no rear joint",
       [](nlohmann::json& d) {
         auto& comps = d["children"][2]["components"];
         for (size_t i = 0; i < comps.size(); ++i)
           if (comps[i]["type"] == "ConfigurableJoint") comps.erase(i);
       },
       "a ConfigurableJoint on rPhysicsWheel"},
      {"a curve with no keys", [](nlohmann::json& d) { Component(d["children"][0], "BicycleController")["steerAngle"] = nlohmann::json::array(); },
       "keys in steerAngle"},
  };
  for (const Case& k : cases) {
    fw::testing::TestContext ctx(rig_test::Systems());
    rig_test::Ground(ctx);
    auto loaded = ctx.Load(BrokenRig(k.breakIt));
    ASSERT_TRUE(loaded.ok()) << k.what << ": " << (loaded.ok() ? "" : loaded.error());
    ctx.Seconds(1);
    BicycleController* c = ctx.world().FindObjectOfType<BicycleController>(true);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->usable()) << k.what;
    EXPECT_FALSE(c->enabled()) << k.what;
    EXPECT_TRUE(ctx.log().Contains(k.logged)) << k.what;
  }
}

// NaN and infinity are tried separately because they behave differently in comparisons: NaN fails
// every ordering test, while infinity passes some.
TEST(BicycleController, ANonFiniteVelocityStopsTheRigInsteadOfSpreadingThroughTheWorld) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Rig r;
    r.c->fWheelRb->SetVelocity({0, bad, 0});
    r.ctx.Frames(3);
    EXPECT_FALSE(r.c->usable());
    EXPECT_TRUE(r.ctx.log().Contains("non-finite velocity"));
    r.ctx.Seconds(1);  // the world goes on stepping
    // The rig's own position must still be a number a second later, which shows the bad value was
    // stopped before it spread from the wheel.
    EXPECT_TRUE(std::isfinite(r.c->transform().position().y));
  }
}

}  // namespace
