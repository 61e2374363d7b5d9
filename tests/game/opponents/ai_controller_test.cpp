// One rider: the speed draw, the rubber band's thresholds and acceleration, the follow step,
// being knocked over, and keeping out of the player's view when the camera passes through.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/audio/audio_mixer_manager.h"
#include "game/opponents/ai_brain.h"
#include "game/opponents/ai_controller.h"
#include "game/race/rotation_controller.h"
#include "opponents_fixture.h"

using opponents_test::Follower;
using opponents_test::Straight;

namespace {

TEST(AiControllerSpeed, TargetByDistanceWithExactThresholds) {
  fw::testing::TestContext ctx;
  auto* c = ctx.SpawnWith<AiController>("rider");
  c->slowSpeed = 2;
  c->normalSpeed = 5;
  c->highSpeed = 8;
  const std::pair<float, float> cases[] = {
      {0.0f, 8}, {9.999f, 8}, {10.0f, 5}, {29.999f, 5}, {30.0f, 2}, {500.0f, 2},
  };
  for (auto& [d, speed] : cases) EXPECT_EQ(c->TargetSpeed(d), speed) << "distance " << d;
}

// The bounds are half of a speed up to one more than it: 2.5 to 6 around a normal speed of 5, and
// 4 to 9 around a high speed of 8. The slow speed is not drawn and stays exactly 2. Twenty seeds
// are tried because a single draw could land inside the range by luck.
TEST(AiControllerSpeed, FirstFrameDrawsWithinHalfToOneMore) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    auto s = fw::testing::TestContext::Defaults();
    s.seed = seed;
    fw::testing::TestContext ctx(s);
    auto* c = ctx.SpawnWith<AiController>("rider");
    ctx.Frame();
    EXPECT_GE(c->normalSpeed, 2.5f);
    EXPECT_LE(c->normalSpeed, 6.0f);
    EXPECT_GE(c->highSpeed, 4.0f);
    EXPECT_LE(c->highSpeed, 9.0f);
    EXPECT_EQ(c->slowSpeed, 2.0f);
  }
}

TEST(AiControllerSpeed, SlowToHighTakesOnePointTwoSecondsAndTheFollowerMoves) {
  fw::testing::TestContext ctx;
  auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 100.0f);
  auto* f = Follower(ctx, main);
  auto* c = f->gameObject()->AddComponent<AiController>();
  c->splineFollower = f;
  c->slowSpeed = 2;
  c->highSpeed = 8;
  c->acceleration = 5;
  f->followSpeed = 2;
  // No frame is run in this test, so the step length is set by hand and SetSpeed is called
  // directly, once per step.
  ctx.time().deltaTime = 0.02f;  // one physics step
  int steps = 0;
  double travelled = 0, expected = 0;
  // The cap of 1000 steps ends the loop if the speed never reaches 8, so the test fails instead of
  // hanging.
  while (f->followSpeed < 8.0 && steps < 1000) {
    double before = main->DistanceAtPercent(f->GetPercent());
    c->SetSpeed(5.0f);
    travelled += main->DistanceAtPercent(f->GetPercent()) - before;
    // followSpeed is read after the call, so the sums agree only if SetSpeed changes the speed
    // before it moves the follower. The cast keeps the float rounding of the step length set
    // above.
    expected += f->followSpeed * static_cast<double>(0.02f);
    ++steps;
  }
  // One step of slack, since float rounding in the step length can leave the speed a hair under 8
  // after 60 steps.
  EXPECT_NEAR(steps * 0.02, 1.2, 0.02 + 1e-9);
  // Exact equality holds only if the last step stops at the target instead of overshooting it.
  EXPECT_DOUBLE_EQ(f->followSpeed, 8.0);
  // Each step moves at the speed just set.
  EXPECT_NEAR(travelled, expected, 1e-3);
  // Down again, and a disabled follower is left alone.
  c->SetSpeed(50.0f);
  // A distance of 50 is past 30, so the target is the slow speed, but one step takes off only 5 *
  // 0.02 = 0.1.
  EXPECT_NEAR(f->followSpeed, 7.9, 1e-6);
  f->SetEnabled(false);
  double at = f->GetPercent();
  c->SetSpeed(50.0f);
  EXPECT_NEAR(f->followSpeed, 7.9, 1e-6);
  EXPECT_EQ(f->GetPercent(), at);
}

TEST(AiControllerHit, ASecondHitIsIgnoredButTheRiderStillCountsInTheRank) {
  fw::testing::TestContext ctx(fw::testing::TestContextOptions{.physics = true});
  auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 10.0f);
  auto* brain = ctx.SpawnWith<AiBrain>("brain");
  brain->splineComputer = main;
  auto* f = Follower(ctx, main);
  f->SetPercent(0.6);
  fw::GameObject* rider = f->gameObject();
  auto* rb = rider->AddComponent<fw::Rigidbody>();
  // Starts kinematic so that the check after the hit can see StopAndHit hand the body over to
  // physics.
  rb->SetKinematic(true);
  rider->AddComponent<fw::BoxCollider>();
  auto* rc = rider->AddComponent<RotationController>();
  fw::GameObject* model = ctx.Spawn("model", &rider->transform());
  auto* c = rider->AddComponent<AiController>();
  c->rb = rb;
  c->splineFollower = f;
  c->rotationController = rc;
  c->aiPlayer = model;
  c->aiRagdoll = "Opponents/Ragdoll1";
  c->hitPower = 300;
  brain->splineFollowers = {f};
  brain->aiControllers = {c};
  fw::GameObject* player = ctx.Spawn("player");
  player->transform().SetPosition(main->EvaluatePosition(0.5));
  brain->player = player;
  auto* mixer = ctx.SpawnWith<Pemberlin::Essentials::Audio::AudioMixerManager>("mixer");
  // One frame lets the components do their first-frame work before the hit.
  ctx.Frame();

  c->StopAndHit();
  ASSERT_TRUE(c->caHit);
  EXPECT_TRUE(mixer->hitRunning()) << "the knock dips the mixer into its hit snapshot";
  fw::GameObject* ragdoll = c->ragdoll();
  c->StopAndHit();
  EXPECT_EQ(ctx.log().Count("Hit"), 1u);
  EXPECT_EQ(c->ragdoll(), ragdoll) << "a second rag-doll was spawned";
  EXPECT_EQ(rider->layer(), AiController::kKnockedLayer);
  EXPECT_FALSE(f->enabled());
  EXPECT_FALSE(rc->enabled());
  EXPECT_FALSE(model->activeSelf());
  EXPECT_FALSE(rb->isKinematic());

  ASSERT_NE(ragdoll, nullptr);
  auto bodies = ragdoll->GetComponentsInChildren<fw::Rigidbody>(true);
  EXPECT_GE(bodies.size(), 6u);
  for (auto* b : bodies) EXPECT_FALSE(b->isKinematic());
  EXPECT_TRUE(fw::Physics::GetIgnoreLayerCollision(AiController::kKnockedLayer, 3));
  EXPECT_FALSE(fw::Physics::GetIgnoreLayerCollision(AiController::kKnockedLayer, 0));
  EXPECT_FALSE(fw::Physics::GetIgnoreLayerCollision(AiController::kKnockedLayer, AiController::kKnockedLayer));

  // Flung forwards and up; the knocked rider still stands ahead by its follower's last percent.
  glm::vec3 start = bodies.front()->position();
  ctx.Seconds(0.5);
  EXPECT_GT(bodies.front()->position().z, start.z + 0.5f);
  // The follower was disabled at 0.6 and keeps that percent. With the player at 0.5 one rider is
  // ahead, so the rank is 2; with the player at 0.7 none is, so it is 1.
  brain->UpdateRank(0);
  EXPECT_EQ(brain->rank(), 2);
  player->transform().SetPosition(main->EvaluatePosition(0.7));
  brain->UpdateRank(0);
  EXPECT_EQ(brain->rank(), 1);
}

TEST(AiControllerHit, TheRagdollTumblesAndComesToRestOnTheGround) {
  fw::testing::TestContext ctx(fw::testing::TestContextOptions{.physics = true});
  ctx.SpawnWith<AiBrain>("brain");  // sets which layers knocked riders meet
  fw::GameObject* ground = ctx.Spawn("ground");
  // The box is 1 high and centred at -0.5, so its top lies at y = 0, the level the resting heights
  // below are measured from.
  ground->transform().SetPosition(glm::vec3(0, -0.5f, 50));
  ground->AddComponent<fw::BoxCollider>()->SetSize(glm::vec3(400, 1, 800));
  fw::GameObject* rider = ctx.Spawn("rider");
  // The rider has no follower, rigidbody, rotation controller or model set, so StopAndHit must
  // also work with those references empty.
  auto* c = rider->AddComponent<AiController>();
  c->aiRagdoll = "Opponents/Ragdoll2";
  c->hitPower = 140;
  c->torquePower = 4;
  ctx.Frame();
  c->StopAndHit();
  ASSERT_NE(c->ragdoll(), nullptr);
  auto bodies = c->ragdoll()->GetComponentsInChildren<fw::Rigidbody>(true);
  ASSERT_FALSE(bodies.empty());
  float highest = 0, maxSpin = 0;
  // Height and spin peak at different moments and on different bodies, so the largest value of
  // each is kept over 60 frames.
  for (int i = 0; i < 60; ++i) {
    ctx.Frame();
    for (auto* b : bodies) {
      highest = std::max(highest, b->position().y);
      maxSpin = std::max(maxSpin, glm::length(b->angularVelocity()));
    }
  }
  EXPECT_GT(highest, 1.85f) << "not flung up";
  EXPECT_GT(maxSpin, 2.0f) << "not tumbling";
  ctx.Seconds(12.0);
  for (auto* b : bodies) {
    EXPECT_GT(b->position().y, -0.05f) << b->gameObject()->name << " fell through the ground";
    EXPECT_LT(b->position().y, 1.0f) << b->gameObject()->name << " is not lying down";
    EXPECT_LT(glm::length(b->velocity()), 0.3f) << b->gameObject()->name << " still moving";
    EXPECT_GT(b->position().z, 2.0f) << "not flung forwards";
  }
}

}  // namespace

namespace {

// The camera passing through a rider: its meshes are off while the camera is within the
// rider's box grown by the clearance, and back on once it leaves; one authored off stays off.
TEST(AiControllerCamera, HiddenWhileTheCameraIsInsideTheGrownBoxAndDrawnAgainAfter) {
  fw::testing::TestContext ctx;
  fw::GameObject* rider = ctx.Spawn("rider");
  rider->transform().SetPosition(glm::vec3(5, 0, 20));
  // Relative to the root the box spans x from -0.35 to 0.35, y from 0 to 1.9 and z from -0.7 to
  // 1.0. The clearance of 0.4 widens that to 0.75 either side, 2.3 up, and z from -1.1 to 1.4.
  auto* box = rider->AddComponent<fw::BoxCollider>();
  box->SetCenter(glm::vec3(0, 0.95f, 0.15f));
  box->SetSize(glm::vec3(0.7f, 1.9f, 1.7f));
  auto* c = rider->AddComponent<AiController>();
  c->cameraClearance = 0.4f;
  // The renderers sit on two separate children, two of them on the same object, so hiding has to
  // reach every one below the rider.
  fw::GameObject* body = ctx.Spawn("body", &rider->transform());
  auto* frame = body->AddComponent<fw::MeshRenderer>();
  auto* lamp = body->AddComponent<fw::MeshRenderer>();
  lamp->SetEnabled(false);
  fw::GameObject* figure = ctx.Spawn("figure", &rider->transform());
  auto* helmet = figure->AddComponent<fw::MeshRenderer>();
  fw::GameObject* camObject = ctx.Spawn("camera");
  // The controller is never handed this camera; it has to find it for itself.
  camObject->tag = "MainCamera";
  camObject->AddComponent<fw::Camera>();

  struct Case {
    const char* where;
    glm::vec3 offset;  // from the rider's root
    bool hidden;
  };
  const Case cases[] = {
      {"at the rider's head", {0, 1.6f, 0.2f}, true},
      {"just within the clearance at the side", {0.35f + 0.35f, 1.0f, 0.15f}, true},
      {"just past the clearance at the side", {0.35f + 0.45f, 1.0f, 0.15f}, false},
      {"within the clearance behind", {0, 1.0f, 0.15f - 0.85f - 0.3f}, true},
      {"a bicycle length behind", {0, 1.6f, -2.5f}, false},
      {"above the box and its clearance", {0, 1.9f + 0.5f, 0.15f}, false},
  };
  // One rider goes through the cases in order, so it is hidden, shown, hidden and shown again,
  // which also tests that the earlier state is restored.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    camObject->transform().SetPosition(rider->transform().position() + k.offset);
    ctx.Frame();
    EXPECT_EQ(c->hiddenFromCamera(), k.hidden);
    EXPECT_EQ(frame->enabled(), !k.hidden);
    EXPECT_EQ(helmet->enabled(), !k.hidden);
    EXPECT_FALSE(lamp->enabled()) << "a renderer authored off was switched on";
  }

  // The box turns with the rider: a point beside it along the old axis is now in front of it.
  rider->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  // Before the turn, 0.8 along x is outside the 0.75 half width. After it the rider's forward axis
  // points along x, where the grown box reaches 1.4, so the same point is inside.
  camObject->transform().SetPosition(rider->transform().position() + glm::vec3(0.8f, 1.0f, 0));
  ctx.Frame();
  EXPECT_TRUE(c->hiddenFromCamera()) << "the box did not turn with the rider";
}

}  // namespace
