/*
 * Checks rigid bodies against textbook mechanics, in scenes that are stepped for a set time and
 * then compared with a closed formula. Free fall, force modes, torque, drag and friction each have
 * such a formula, and tolerances allow for stepping in discrete time. Other tests cover state that
 * changes while the simulation runs: frozen axes, kinematic switching, sleeping, centre of mass
 * and step length. Transforms and bodies must agree in both directions, with steps run in between
 * to carry the change across.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physics_test_util.h"

namespace fw::testing {
namespace {

// Every expected fall speed and friction value below relies on the world's gravity having this
// size along -y.
constexpr float kG = 9.81f;

TEST(Rigidbody, FallsTwentyMetresInTheAnalyticTimeAndReportsTheImpactSpeed) {
  TestContext ctx({.physics = true});
  StaticBox(ctx, "Ground", {0, -0.5f, 0}, {20, 1, 20});
  // The centre starts at 20.5 and the radius is 0.5, so the lowest point has exactly 20 units to
  // fall to the ground's top at y 0.
  Rigidbody* ball = Ball(ctx, "Ball", {0, 20.5f, 0});
  std::vector<PhysicsEvent> events;
  ball->gameObject()->AddComponent<PhysicsRecorder>()->sink = &events;

  // The fall takes about 2.02 s, which leaves nearly a second for the ball to come to rest.
  ctx.Seconds(3);
  auto hits = Of(events, "collisionEnter", "Ball");
  ASSERT_EQ(hits.size(), 1u);
  // From h = g t² / 2: sqrt(40 / 9.81) is about 2.02 s, and the impact speed g t is about 19.8
  // units/s.
  double expected = std::sqrt(2.0 * 20.0 / kG);
  EXPECT_NEAR(hits[0].time, expected, 0.02 * expected);
  EXPECT_NEAR(glm::length(hits[0].vector), kG * expected, 0.03 * kG * expected);
  EXPECT_LT(hits[0].vector.y, 0) << "the ball's velocity minus the ground's points down";
  // It came to rest on the ground and the Transform shows it.
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(glm::length(ball->velocity()), 0.0f, 0.05f);
}

struct ForceCase {
  ForceMode mode;
  float mass;
  glm::vec3 amount;
  glm::vec3 expectedDv;  // over one step of kStep for the continuous modes
};
constexpr float kStep = 1.0f / 60.0f;

class RigidbodyForces : public ::testing::TestWithParam<ForceCase> {};

TEST_P(RigidbodyForces, ChangeVelocityByTheModesRule) {
  const ForceCase& c = GetParam();
  TestContext ctx({.physics = true});
  ctx.time().fixedDeltaTime = kStep;  // one step per frame
  Rigidbody* rb = Ball(ctx, "Ball", {0, 0, 0}, 0.5f, c.mass);
  rb->SetUseGravity(false);
  // Starts with a velocity of its own, so the test can tell adding to the velocity from replacing
  // it.
  rb->SetVelocity({1, 0, 0});
  rb->AddForce(c.amount, c.mode);
  bool instant = c.mode == ForceMode::Impulse || c.mode == ForceMode::VelocityChange;
  // Only the two instant modes show before a step; Force and Acceleration are spread over the step
  // and are checked after the frame.
  if (instant) {
    glm::vec3 dv = rb->velocity() - glm::vec3(1, 0, 0);
    EXPECT_NEAR(glm::length(dv - c.expectedDv), 0.0f, 1e-4f) << "visible at once";
  }
  ctx.Frame();
  glm::vec3 dv = rb->velocity() - glm::vec3(1, 0, 0);
  EXPECT_NEAR(glm::length(dv - c.expectedDv), 0.0f, 1e-3f);
  // Nothing is added before this second step, so the change must stay the same; a force that was
  // not cleared would double it.
  ctx.Frame();
  EXPECT_NEAR(glm::length(rb->velocity() - glm::vec3(1, 0, 0) - c.expectedDv), 0.0f, 1e-3f)
      << "a force lasts one step only";
}

// Impulse divides by mass: 5 / 2.5 = 2. Force divides by mass and also scales by the step: 120 /
// 60 / 2 = 1. Acceleration scales by the step but ignores mass: 60 / 60 = 1. VelocityChange is
// taken as it is.
INSTANTIATE_TEST_SUITE_P(
    Modes, RigidbodyForces,
    ::testing::Values(ForceCase{ForceMode::Impulse, 2.5f, {5, 0, 0}, {2, 0, 0}},
                      ForceCase{ForceMode::Impulse, 10.0f, {0, 30, -10}, {0, 3, -1}},
                      ForceCase{ForceMode::VelocityChange, 10.0f, {0, 3, 0}, {0, 3, 0}},
                      ForceCase{ForceMode::Force, 2.0f, {120, 0, 0}, {120 * kStep / 2, 0, 0}},
                      ForceCase{ForceMode::Acceleration, 7.0f, {0, 0, 60}, {0, 0, 60 * kStep}}));

TEST(Rigidbody, TorqueImpulseTurnsByInverseInertia) {
  TestContext ctx({.physics = true});
  Rigidbody* rb = Ball(ctx, "Ball", {0, 0, 0}, 0.5f, 4.0f);
  rb->SetUseGravity(false);
  // Lifted before the torque, because the test needs 20 rad/s to survive the steps; a limit such
  // as the 7 set further down would cut it.
  rb->SetMaxAngularVelocity(Rigidbody::kUnlimited);
  // A solid sphere: I = 2/5 m r².
  float inertia = 0.4f * 4.0f * 0.25f;
  EXPECT_NEAR(rb->inertiaTensor().x, inertia, 1e-3f);
  // With I = 0.4 × 4 × 0.25 = 0.4, the impulse is 8, and 8 / 0.4 gives 20 rad/s.
  rb->AddTorque({0, 20 * inertia, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->angularVelocity().y, 20.0f, 1e-3f);
  ctx.Seconds(0.5);
  // Half a second is 25 steps of 0.02 s, each dividing the spin by 1.001, which leaves about 19.5
  // rad/s.
  EXPECT_NEAR(rb->angularVelocity().y, 20.0f * std::pow(1.0f / (1.0f + 0.05f * 0.02f), 25.0f), 0.05f)
      << "unlimited, slowed by the default angular drag only";
  rb->SetMaxAngularVelocity(7.0f);
  // The spin is above the new limit when it is set, so steps are run before checking that it was
  // brought down.
  ctx.Seconds(0.1);
  EXPECT_LE(glm::length(rb->angularVelocity()), 7.0f + 1e-3f);
}

struct FreezeCase {
  RigidbodyConstraints constraints;
  // One flag each for x, y and z; an axis that is not held is required to move.
  glm::bvec3 positionHeld;
  bool rotationHeld;
};

class RigidbodyFreeze : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(RigidbodyFreeze, FrozenAxesStayFrozenUnderForcesAndContacts) {
  const FreezeCase& c = GetParam();
  TestContext ctx({.physics = true});
  // A tilted floor turns a falling box sideways and spins it, unless frozen.
  StaticBox(ctx, "Slope", {0, -1, 0}, {20, 1, 20}, glm::angleAxis(glm::radians(25.0f), glm::normalize(glm::vec3(1, 0, 1))));
  GameObject* go = StaticBox(ctx, "Box", {0.3f, 2, -0.2f}, {1, 1, 1});
  // Turns the box into a moving body. The constraints go on before the pushes below, so those
  // pushes are already subject to them.
  auto* rb = go->AddComponent<Rigidbody>();
  rb->SetConstraints(c.constraints);
  glm::vec3 p0 = go->transform().position();
  glm::quat q0 = go->transform().rotation();
  rb->AddForce({3, 2, -4}, ForceMode::VelocityChange);
  rb->AddTorque({2, 5, 1}, ForceMode::VelocityChange);
  // Long enough for a box that is free to fall to meet the slope, so contacts are tested as well
  // as the initial pushes.
  ctx.Seconds(1.5);
  glm::vec3 p = go->transform().position();
  for (int i = 0; i < 3; ++i) {
    if (c.positionHeld[i]) EXPECT_NEAR(p[i], p0[i], 1e-4f) << "axis " << i;
    else EXPECT_GT(std::abs(p[i] - p0[i]), 0.05f) << "axis " << i << " should move";
  }
  // The rotation from the starting pose to the present one, as a single angle in degrees.
  float turned = glm::degrees(glm::angle(go->transform().rotation() * glm::inverse(q0)));
  if (c.rotationHeld) EXPECT_LT(turned, 0.01f);
  else EXPECT_GT(turned, 1.0f);
}

using RC = RigidbodyConstraints;
// The second case leaves only y free and the third only x and z, so between them every position
// axis is seen both held and moving while rotation is frozen.
INSTANTIATE_TEST_SUITE_P(Constraints, RigidbodyFreeze,
                         ::testing::Values(FreezeCase{RC::None, {false, false, false}, false},
                                           FreezeCase{RC::FreezePositionX | RC::FreezePositionZ | RC::FreezeRotation,
                                                      {true, false, true}, true},
                                           FreezeCase{RC::FreezePositionY | RC::FreezeRotation, {false, true, false}, true},
                                           FreezeCase{RC::FreezeAll, {true, true, true}, true}));

TEST(Rigidbody, TransformsAndBodiesStayInSyncBothWays) {
  TestContext ctx({.physics = true});
  PhysicsWorld& world = PhysicsOf(ctx);
  // Moving a kinematic body's object moves the body.
  GameObject* platform = StaticBox(ctx, "Platform", {0, 0, 0}, {2, 0.2f, 2});
  platform->AddComponent<Rigidbody>()->SetKinematic(true);
  platform->transform().SetPosition({10, 0, 0});
  // The new position reaches the body when frames run, not inside SetPosition's caller.
  ctx.Frames(2);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({10, 5, 0}, {0, -1, 0}, 10, Physics::kAllLayers, QueryTriggerInteraction::UseGlobal, &hit));
  EXPECT_EQ(hit.collider->gameObject(), platform);
  // The old place must be empty too, which shows the body was moved and not left behind.
  EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10, Physics::kAllLayers, QueryTriggerInteraction::UseGlobal));
  EXPECT_NEAR(platform->transform().position().y, 0.0f, 1e-6f) << "kinematic bodies do not fall";

  // Teleporting a dynamic body through its Transform moves the body and keeps its velocity.
  Rigidbody* ball = Ball(ctx, "Ball", {0, 50, 0});
  // Without gravity and with velocity along z alone, x and y change only through the teleport, so
  // x can be checked tightly.
  ball->SetUseGravity(false);
  ball->SetVelocity({0, 0, 2});
  ctx.Seconds(0.5);
  ball->transform().SetPosition({-5, 50, 0});
  ctx.Frames(2);
  EXPECT_NEAR(ball->position().x, -5.0f, 1e-4f);
  EXPECT_NEAR(ball->velocity().z, 2.0f, 1e-3f);
  // After the step the Transform carries the body's pose.
  EXPECT_NEAR(glm::length(ball->transform().position() - ball->position()), 0.0f, 1e-4f);

  // A child object's world pose follows its body.
  GameObject* child = ctx.Spawn("Marker", &ball->transform());
  // The ball is not rotating, so the local offset of one unit up is also the offset in world
  // space.
  child->transform().SetLocalPosition({0, 1, 0});
  ctx.Seconds(0.5);
  EXPECT_NEAR(glm::length(child->transform().position() - (ball->position() + glm::vec3(0, 1, 0))), 0.0f, 1e-4f);
}

TEST(Rigidbody, SwitchesBetweenKinematicAndDynamicAtRunTime) {
  TestContext ctx({.physics = true});
  Rigidbody* rb = Ball(ctx, "Ball", {0, 10, 0});
  rb->SetKinematic(true);
  ctx.Seconds(0.5);
  EXPECT_FLOAT_EQ(rb->transform().position().y, 10.0f);
  rb->AddForce({0, 100, 0}, ForceMode::Impulse);
  EXPECT_EQ(rb->velocity(), glm::vec3(0)) << "kinematic bodies ignore forces";

  rb->SetKinematic(false);
  rb->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  ctx.Seconds(0.5);
  // Half a second of free fall is about 1.2 units, from 10 to roughly 8.8, while 3 units/s along z
  // covers 1.5. Both only happen if the body is fully dynamic again.
  EXPECT_LT(rb->transform().position().y, 9.0f);
  EXPECT_GT(rb->transform().position().z, 1.0f);

  rb->SetKinematic(true);
  glm::vec3 held = rb->transform().position();
  ctx.Seconds(0.5);
  // Exact equality: the speed the ball had when it was switched must not carry it any further.
  EXPECT_EQ(rb->transform().position(), held);
}

TEST(Rigidbody, GravityDragAndFrictionCanChangeAtRunTime) {
  TestContext ctx({.physics = true});
  GameObject* ground = StaticBox(ctx, "Ground", {0, -0.5f, 0}, {200, 1, 200});
  GameObject* box = StaticBox(ctx, "Box", {0, 0.5f, 0}, {1, 1, 1});
  auto* rb = box->AddComponent<Rigidbody>();
  // Keeps the box flat, so friction slows it in a straight line and cannot tip it over.
  rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
  // Materials are written straight to the field with no refresh call, here and again while the box
  // is sliding; later steps must pick them up.
  ground->GetComponent<BoxCollider>()->material = {0, 0, 0};
  box->GetComponent<BoxCollider>()->material = {0, 0, 0};
  ctx.Seconds(0.3);
  rb->SetVelocity({5, 0, 0});
  ctx.Seconds(1);
  EXPECT_NEAR(rb->velocity().x, 5.0f, 0.05f) << "no friction: it keeps sliding";

  ground->GetComponent<BoxCollider>()->material = {0.5f, 0.5f, 0};
  // Both surfaces get 0.5, so the average, minimum and maximum of the pair are all 0.5 and the
  // expected mu does not depend on which of these combines them.
  box->GetComponent<BoxCollider>()->material.dynamicFriction = 0.5f;
  box->GetComponent<BoxCollider>()->material.staticFriction = 0.5f;
  ctx.Seconds(0.5);
  // Coulomb friction: a = mu g = 4.9 units/s².
  EXPECT_NEAR(rb->velocity().x, 5.0f - 0.5f * kG * 0.5f, 0.3f);
  ctx.Seconds(1);
  EXPECT_NEAR(rb->velocity().x, 0.0f, 0.05f);

  // Drag: v shrinks by 1 / (1 + drag dt) per step.
  Rigidbody* floating = Ball(ctx, "Floating", {0, 100, 0});
  floating->SetUseGravity(false);
  floating->SetDrag(2);
  floating->SetVelocity({10, 0, 0});
  ctx.Seconds(1);
  // One second is 50 steps of 0.02 s, each dividing the speed by 1.04, which leaves about 1.4 of
  // the 10 units/s.
  EXPECT_NEAR(floating->velocity().x, 10.0f * std::pow(1.0f / (1.0f + 2 * 0.02f), 50.0f), 0.1f);

  floating->SetDrag(0);
  floating->SetUseGravity(true);
  float vy = floating->velocity().y;
  ctx.Seconds(1);
  EXPECT_NEAR(floating->velocity().y - vy, -kG, 0.05f);
}

TEST(Rigidbody, FallsAsleepAtRestAndWakesOnDemand) {
  TestContext ctx({.physics = true});
  StaticBox(ctx, "Ground", {0, -0.5f, 0}, {20, 1, 20});
  // Starts 0.1 above the ground, so the box has to land and settle before it can fall asleep.
  GameObject* box = StaticBox(ctx, "Box", {0, 0.6f, 0}, {1, 1, 1});
  auto* rb = box->AddComponent<Rigidbody>();
  ctx.Seconds(4);
  EXPECT_TRUE(rb->IsSleeping());
  // No frame runs between these calls: waking, sleeping and being woken by a force must each show
  // at once.
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
  EXPECT_FALSE(rb->IsSleeping());
  ctx.Seconds(0.2);
  // Rises by about 5 × 0.2 - 4.9 × 0.04 = 0.8 from its rest height of 0.5, so the force that woke
  // the body was also applied.
  EXPECT_GT(box->transform().position().y, 1.0f);
}

TEST(Rigidbody, CenterOfMassDefaultsToTheCollidersAndCanBeSet) {
  TestContext ctx({.physics = true});
  GameObject* go = ctx.Spawn("Body");
  // The body is added before its collider, so the centre of mass has to be worked out again when
  // the box arrives and is refreshed.
  auto* rb = go->AddComponent<Rigidbody>();
  auto* box = go->AddComponent<BoxCollider>();
  box->SetCenter({0, 1, 0});
  box->RefreshShape();
  EXPECT_NEAR(rb->centerOfMass().y, 1.0f, 1e-5f);
  rb->SetCenterOfMass({0, 0.2f, 0.5f});
  // No frame has run, so the body is still unrotated at the origin and its world centre equals the
  // local one.
  EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - glm::vec3(0, 0.2f, 0.5f)), 0.0f, 1e-5f);
  // The shape stays where it was: a ray still meets the box's top at y = 1.5.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
  rb->ResetCenterOfMass();
  EXPECT_NEAR(rb->centerOfMass().y, 1.0f, 1e-5f);
}

TEST(PhysicsWorld, StepsWithTheFixedStepLengthSetAtRunTime) {
  TestContext ctx({.physics = true});
  // Every step adds g × step length to a falling body's speed, whatever the length is now.
  Rigidbody* ball = Ball(ctx, "Ball", {0, 1000, 0});
  // Steps at the initial length first, so the world is already running when the length changes.
  ctx.Seconds(0.2);
  ctx.time().fixedDeltaTime = 0.05f;  // 20 Hz, as weak devices run
  float before = ball->velocity().y;
  uint64_t steps = ctx.time().fixedStepCount;
  ctx.Seconds(1.0);
  uint64_t ran = ctx.time().fixedStepCount - steps;
  EXPECT_EQ(ran, 20u);
  // Taking the difference leaves out the speed gained before the change: 20 steps of 0.05 s add
  // 9.81 units/s downwards.
  EXPECT_NEAR(ball->velocity().y - before, -kG * 0.05f * static_cast<float>(ran), 1e-3f);
}

}  // namespace
}  // namespace fw::testing
