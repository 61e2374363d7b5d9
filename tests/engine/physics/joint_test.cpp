/*
 * Builds jointed bodies and checks the forces the joints carry, the motion they allow and the
 * drives that turn them, then wheels on axles and a hanging chain that depends on solver
 * iterations. Each scene sets a joint's connected body, anchor and motions, lets simulated time
 * pass and compares the result with values worked out from statics or rolling. Static boxes become
 * moving parts once a Rigidbody is added. Cases run in a loop each get a new context, so nothing
 * carries over between them.
 */
#include <gtest/gtest.h>
#include <glm/gtx/quaternion.hpp>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/configurable_joint.h"
#include "engine/physics/physics_world.h"
#include "physics_test_util.h"

namespace fw::testing {
namespace {

using M = ConfigurableJointMotion;

// Welds an object to another body, or to the world when the body is null. The anchor is relative
// to the object itself: 0.5 up on a unit box is the middle of its top face.
ConfigurableJoint* Fixed(GameObject* go, Rigidbody* to, glm::vec3 anchor) {
  auto* j = go->AddComponent<ConfigurableJoint>();
  j->connectedBody = to;
  j->anchor = anchor;
  j->xMotion = j->yMotion = j->zMotion = M::Locked;
  j->angularXMotion = j->angularYMotion = j->angularZMotion = M::Locked;
  // Comes last so that it picks up the connected body, the anchor and all six motions together.
  j->Reconfigure();
  return j;
}

/// A wheel's axle on a frame: held in place, free to turn about x only.
ConfigurableJoint* Axle(Rigidbody* wheel, Rigidbody* frame) {
  auto* axle = wheel->gameObject()->AddComponent<ConfigurableJoint>();
  axle->connectedBody = frame;
  axle->axis = {1, 0, 0};
  axle->xMotion = axle->yMotion = axle->zMotion = M::Locked;
  // angularXMotion is the one motion not set here, so the wheel's freedom to spin rests on its
  // default.
  axle->angularYMotion = axle->angularZMotion = M::Locked;
  axle->Reconfigure();
  return axle;
}

TEST(ConfigurableJoint, ItsCurrentForceGrowsWithTheLoadItHolds) {
  float previous = 0;
  for (float mass : {1.0f, 5.0f, 20.0f}) {
    TestContext ctx({.physics = true});
    GameObject* weight = StaticBox(ctx, "Weight", {0, 5, 0}, {1, 1, 1});
    auto* rb = weight->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    ConfigurableJoint* joint = Fixed(weight, nullptr, {0, 0.5f, 0});
    ctx.Seconds(1);
    ASSERT_TRUE(joint->isBuilt());
    glm::vec3 f = joint->currentForce();
    // At rest the joint cancels gravity, so it pulls upwards with mass * 9.81: 9.81, 49.05 and
    // 196.2 N for the three masses. The 5% tolerance grows with the load.
    EXPECT_NEAR(f.y, mass * 9.81f, 0.05f * mass * 9.81f) << "mass " << mass;
    EXPECT_GT(glm::length(f), previous);
    previous = glm::length(f);
    EXPECT_NEAR(weight->transform().position().y, 5.0f, 0.01f) << "held in place";
  }
}

TEST(ConfigurableJoint, ItsCurrentForceIsTheForceOfThisStepOnItsOwnBody) {
  // A 2 kg weight hangs on a 10 kg one, which hangs on the world: each joint holds what is below it.
  TestContext ctx({.physics = true});
  GameObject* upper = StaticBox(ctx, "Upper", {0, 5, 0}, {1, 1, 1});
  upper->AddComponent<Rigidbody>()->SetMass(10);
  GameObject* lower = StaticBox(ctx, "Lower", {0, 3.5f, 0}, {1, 1, 1});
  auto* load = lower->AddComponent<Rigidbody>();
  load->SetMass(2);
  ConfigurableJoint* top = Fixed(upper, nullptr, {0, 0.5f, 0});
  // The lower box's anchor is at 3.5 + 0.75 = 4.25, midway between the two centres and inside the
  // gap between the boxes, which do not touch.
  ConfigurableJoint* link = Fixed(lower, upper->GetComponent<Rigidbody>(), {0, 0.75f, 0});
  ctx.Seconds(1);
  const float g = 9.81f;
  EXPECT_NEAR(link->currentForce().y, 2 * g, 0.05f * 2 * g) << "upwards on the body that owns the joint";
  // The top joint carries both boxes, 10 + 2 = 12 kg, or about 117.7 N.
  EXPECT_NEAR(top->currentForce().y, 12 * g, 0.05f * 12 * g);

  // A blow of 10 N·s downwards on the weight: the link takes it within the step, as newtons.
  auto* world = ctx.engine().GetSystem<PhysicsWorld>();
  // The world is stepped by hand from here on because a frame may hold no physics step, or more
  // than one, and the blow shows in the force of a single step.
  const float step = ctx.time().fixedDeltaTime;
  load->AddForce({0, -10, 0}, ForceMode::Impulse);
  world->FixedStep(step);
  // Stopping 10 N·s within one step takes 10 / step newtons, 500 at 0.02 s, on top of the 19.6 N
  // of weight.
  EXPECT_NEAR(link->currentForce().y, 10 / step + 2 * g, 0.05f * 10 / step);
  world->FixedStep(step);
  EXPECT_NEAR(link->currentForce().y, 2 * g, 0.1f * 2 * g) << "the next step holds the weight alone again";
  EXPECT_NEAR(lower->transform().position().y, 3.5f, 0.01f);
}

TEST(ConfigurableJoint, FreeAxesMoveAndLimitedOnesStopAtTheLimit) {
  TestContext ctx({.physics = true});
  // A slider: free along y (down under gravity) until the 0.5 limit, nothing else.
  GameObject* block = StaticBox(ctx, "Slider", {0, 5, 0}, {1, 1, 1});
  block->AddComponent<Rigidbody>();
  auto* j = block->AddComponent<ConfigurableJoint>();
  j->xMotion = j->zMotion = M::Locked;
  j->yMotion = M::Limited;
  j->linearLimit = 0.5f;
  j->angularXMotion = j->angularYMotion = j->angularZMotion = M::Locked;
  j->Reconfigure();
  // The sideways push gives the locked x and z axes something to resist; gravity alone would not
  // test them.
  block->GetComponent<Rigidbody>()->AddForce({3, 0, 3}, ForceMode::VelocityChange);
  ctx.Seconds(1.5);
  glm::vec3 p = block->transform().position();
  // Falling 0.5 takes about 0.32 s, so by 1.5 s the block has long been resting on its limit.
  EXPECT_NEAR(p.y, 4.5f, 0.02f);
  EXPECT_NEAR(p.x, 0.0f, 0.01f);
  EXPECT_NEAR(p.z, 0.0f, 0.01f);

  // A hinge about x: a free angular axis swings.
  GameObject* door = StaticBox(ctx, "Door", {5, 5, 0}, {0.2f, 1, 1});
  door->AddComponent<Rigidbody>();
  auto* hinge = door->AddComponent<ConfigurableJoint>();
  // Puts the hinge on the door's edge at (5, 5, -0.5), level with its centre, so gravity starts it
  // swinging.
  hinge->anchor = {0, 0, -0.5f};
  hinge->xMotion = hinge->yMotion = hinge->zMotion = M::Locked;
  hinge->angularYMotion = hinge->angularZMotion = M::Locked;
  hinge->angularXMotion = M::Free;
  // The door may be on its way up again when the loop ends, so the lowest height is tracked
  // throughout. Hanging straight down it would be 5 - 0.5 = 4.5.
  float lowest = 5;
  for (int i = 0; i < 120; ++i) {
    ctx.Frame();
    lowest = std::min(lowest, door->transform().position().y);
    EXPECT_NEAR(door->transform().position().x, 5.0f, 0.01f);
    EXPECT_NEAR(glm::length(door->transform().position() - glm::vec3(5, 5, -0.5f)), 0.5f, 0.01f)
        << "its centre stays half a unit from the hinge";
  }
  EXPECT_LT(lowest, 4.55f) << "it swung down about the hinge";
}

TEST(ConfigurableJoint, WaitsForItsConnectedBodyAndLetsGoWhenItLeaves) {
  TestContext ctx({.physics = true});
  GameObject* a = StaticBox(ctx, "A", {0, 5, 0}, {1, 1, 1});
  a->AddComponent<Rigidbody>();
  GameObject* b = StaticBox(ctx, "B", {0, 6, 0}, {1, 1, 1});
  auto* rbB = b->AddComponent<Rigidbody>();
  // Kinematic, so that B stays at y = 6 and can carry A once it is enabled.
  rbB->SetKinematic(true);
  rbB->SetEnabled(false);
  ConfigurableJoint* j = Fixed(a, rbB, {0, 0.5f, 0});
  ctx.Seconds(0.5);
  EXPECT_FALSE(j->isBuilt());
  // Half a second of free fall is about 1.2, which takes A from 5 to roughly 3.8.
  EXPECT_LT(a->transform().position().y, 4.0f) << "nothing holds it while B is off";
  // A is put back and stopped before B is enabled, so that the joint forms with A at 5 and without
  // the nearly 5 units per second it gained while falling.
  a->transform().SetPosition({0, 5, 0});
  a->GetComponent<Rigidbody>()->SetVelocity(glm::vec3(0));
  rbB->SetEnabled(true);
  ctx.Seconds(1);
  EXPECT_TRUE(j->isBuilt());
  EXPECT_NEAR(a->transform().position().y, 5.0f, 0.01f) << "hangs from the kinematic body";
  ctx.world().Destroy(b);
  ctx.Seconds(1);
  EXPECT_LT(a->transform().position().y, 2.0f) << "falls once the connected body is gone";
}

TEST(ConfigurableJoint, AngularDrivesTurnTheBodyToTheTargetRotationAboutTheJointAxis) {
  struct Case {
    glm::vec3 axis;
    float degrees;
  };
  // Both signs about x, then another axis, so that a flipped sign or an ignored joint axis would
  // show.
  for (Case c : {Case{{1, 0, 0}, 30}, Case{{1, 0, 0}, -50}, Case{{0, 0, 1}, 40}}) {
    TestContext ctx({.physics = true});
    GameObject* flap = StaticBox(ctx, "Flap", {0, 5, 0}, {1, 0.2f, 1});
    auto* rb = flap->AddComponent<Rigidbody>();
    // Without gravity the drive alone decides the angle.
    rb->SetUseGravity(false);
    auto* j = flap->AddComponent<ConfigurableJoint>();
    j->axis = c.axis;
    j->xMotion = j->yMotion = j->zMotion = M::Locked;
    j->angularYMotion = j->angularZMotion = M::Locked;
    j->angularXDrive = {.positionSpring = 200, .positionDamper = 20};
    j->Reconfigure();
    ctx.Seconds(0.2);
    // The target is given in the joint's own frame, where x is the joint axis. In the third case a
    // turn of 40 degrees about x must therefore turn the flap 40 degrees about z. No second
    // Reconfigure follows, so the change has to work on a built joint.
    j->SetTargetRotation(glm::angleAxis(glm::radians(c.degrees), glm::vec3(1, 0, 0)));
    ctx.Seconds(3);
    glm::quat want = glm::angleAxis(glm::radians(c.degrees), glm::normalize(c.axis));
    float off = glm::degrees(glm::angle(glm::normalize(flap->transform().rotation()) * glm::conjugate(want)));
    // A quaternion and its negative are the same rotation, so a tiny error can read as nearly 360
    // degrees; the smaller of the two angles is the real one.
    EXPECT_LT(std::min(off, 360 - off), 1.0f) << "axis " << c.axis.x << c.axis.y << c.axis.z << " " << c.degrees;
    j->SetTargetRotation(glm::quat(1, 0, 0, 0));
    ctx.Seconds(3);
    EXPECT_LT(glm::degrees(glm::angle(glm::normalize(flap->transform().rotation()))), 1.0f) << "back to rest";
  }
}

TEST(ConfigurableJoint, AWheelOnAnAxleRollsTheFrameOnlyWithGrip) {
  // A ball on an axle along x under a frame that may only slide along z: torque on the ball
  // about the axle moves the frame forward when the tyre grips, and only spins it on ice.
  struct Case {
    float friction;
    bool rolls;
  };
  for (Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
    TestContext ctx({.physics = true});
    GameObject* ground = StaticBox(ctx, "Ground", {0, -0.5f, 0}, {40, 1, 400});
    ground->GetComponent<BoxCollider>()->material.staticFriction = c.friction;
    ground->GetComponent<BoxCollider>()->material.dynamicFriction = c.friction;
    // Minimum makes the ground's 0 win whatever friction the ball has, which is what turns the
    // second case into ice.
    ground->GetComponent<BoxCollider>()->material.frictionCombine = PhysicMaterialCombine::Minimum;
    GameObject* frame = StaticBox(ctx, "Frame", {0, 1.2f, 0}, {0.2f, 0.2f, 1});
    auto* frameRb = frame->AddComponent<Rigidbody>();
    // The axle hands its reaction to the frame, which must not tip or drift sideways. It stays
    // free in y, so the wheel carries its weight.
    frameRb->SetConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX);
    Rigidbody* wheel = Ball(ctx, "Wheel", {0, 0.5f, 0}, 0.5f, 2);
    wheel->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    // On ice the spin keeps growing for two seconds, so a cap on it could distort the result.
    wheel->SetMaxAngularVelocity(Rigidbody::kUnlimited);
    Axle(wheel, frameRb);
    ctx.Seconds(0.5);
    for (int i = 0; i < 120; ++i) {
      // Applied anew each frame to keep the drive going; over 120 frames that is two seconds.
      wheel->AddTorque({6, 0, 0});
      ctx.Frame();
    }
    float moved = frame->transform().position().z;
    EXPECT_GT(std::abs(wheel->angularVelocity().x), 1.0f) << "friction " << c.friction << ": the wheel turns";
    if (c.rolls) {
      EXPECT_GT(moved, 1.0f) << "torque about +x rolls towards +z";
      // Rolling without slip means forward speed = spin * radius: 10 rad/s with a radius of 0.5
      // gives 5 units per second.
      float rim = wheel->angularVelocity().x * 0.5f;
      EXPECT_NEAR(wheel->velocity().z, rim, 0.1f * rim) << "rolling, hardly slipping";
    } else {
      EXPECT_LT(std::abs(moved), 0.05f) << "spins in place";
    }
    EXPECT_NEAR(wheel->transform().position().y, 0.5f, 0.03f) << "sits on the ground";
  }
}

// A light wheel under a heavy load, left to roll on flat ground with nothing driving it: the load
// presses it hard into the ground, and the ground must only ever slow it down.
TEST(ConfigurableJoint, ALoadedWheelCoastingNeverGainsSpeed) {
  // The same load in two ways: a plain force on the wheel, or a 20 kg frame whose weight reaches
  // it through the joint.
  enum class Load { PressedDown, OnAnAxleUnderAHeavyFrame };
  for (Load load : {Load::PressedDown, Load::OnAnAxleUnderAHeavyFrame}) {
    for (float along : {1.0f, -1.0f}) {
      SCOPED_TRACE(std::string(load == Load::PressedDown ? "pressed down " : "on an axle ") +
                   (along > 0 ? "forwards" : "backwards"));
      TestContext ctx({.physics = true});
      StaticBox(ctx, "Ground", {0, -0.5f, 0}, {40, 1, 400});
      Rigidbody* wheel = Ball(ctx, "Wheel", {0, 0.4f, 0}, 0.4f, 2);
      wheel->SetMaxAngularVelocity(Rigidbody::kUnlimited);
      Rigidbody* frameRb = nullptr;
      if (load == Load::OnAnAxleUnderAHeavyFrame) {
        GameObject* frame = StaticBox(ctx, "Frame", {0, 1.0f, 0}, {0.2f, 0.2f, 1});
        frameRb = frame->AddComponent<Rigidbody>();
        frameRb->SetMass(20);
        frameRb->SetConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX);
        Axle(wheel, frameRb);
      }
      // Lets wheel, ground and joint settle first, so that settling is not taken for gained speed.
      ctx.Seconds(0.5);
      // The frame gets the wheel's speed as well, or the axle would jerk one against the other. It
      // is null in the pressed-down case.
      for (Rigidbody* b : {wheel, frameRb})
        if (b) b->SetVelocity({0, 0, along});
      // Spin that matches the speed, 1 / 0.4 = 2.5 rad/s, so the wheel starts out rolling instead
      // of skidding.
      wheel->SetAngularVelocity({along / 0.4f, 0, 0});
      ctx.Frames(1);
      const float start = std::abs(wheel->velocity().z);
      float fastest = 0;
      for (int i = 0; i < 2 * 60; ++i) {
        // 196 N is about the weight of the 20 kg frame in the other case, and it is renewed each
        // frame to keep pressing.
        if (load == Load::PressedDown) wheel->AddForce({0, -196, 0}, ForceMode::Force);
        ctx.Frame();
        fastest = std::max(fastest, std::abs(wheel->velocity().z));
      }
      // A wheel that had already stopped would make the limit below say little, so most of its
      // speed must still be there.
      EXPECT_GT(start, 0.8f);
      EXPECT_LE(fastest, start + 0.03f) << "no speed from nowhere";
      EXPECT_NEAR(wheel->transform().position().y, 0.4f, 0.015f) << "and it does not sink into the ground";
    }
  }
}

/// How far a chain of light links under a heavy load sags below its rest length.
struct Chain {
  TestContext ctx{TestContextOptions{.physics = true}};
  GameObject* load = nullptr;
  float rest = 0;
  // Each joint is anchored 0.5 above its link, at the centre of the link before; the first has no
  // connected body and hangs from the world at 10.5. With 8 links the last starts at 10 - 0.5 * 7
  // = 6.5. At least one link is needed, because the end reads the last one's position.
  explicit Chain(int links) {
    Rigidbody* previous = nullptr;
    for (int i = 0; i < links; ++i) {
      Rigidbody* link = Ball(ctx, "Link" + std::to_string(i), {0, 10 - 0.5f * static_cast<float>(i), 0}, 0.1f,
                             i + 1 == links ? 5.0f : 0.5f);
      auto* j = link->gameObject()->AddComponent<ConfigurableJoint>();
      j->connectedBody = previous;
      j->anchor = {0, 0.5f, 0};
      j->xMotion = j->yMotion = j->zMotion = M::Locked;
      j->Reconfigure();
      previous = link;
      load = link->gameObject();
    }
    rest = load->transform().position().y;
  }
  // Continues from the chain's present state but measures from the height it was built at, so
  // later calls show the total sag and not what was added since the last one.
  float Sag(double seconds) {
    ctx.Seconds(seconds);
    return rest - load->transform().position().y;
  }
};

TEST(PhysicsWorld, SolverIterationsSetAtRunTimeTakeEffect) {
  Chain chain(8);
  Physics::SetDefaultSolverIterations(40);
  float tight = chain.Sag(2);
  Physics::SetDefaultSolverIterations(2);
  EXPECT_EQ(Physics::defaultSolverIterations(), 2);
  EXPECT_EQ(Physics::world()->bulletWorld().getSolverInfo().m_numIterations, 2) << "Bullet's own solver settings";
  // The same chain goes on running, so the new count has to reach joints that already exist.
  float loose = chain.Sag(2);
  Physics::SetDefaultSolverIterations(40);
  float again = chain.Sag(2);
  // The added 0.02 keeps the check meaningful when the tight sag is almost zero: with 0.01 the
  // loose one must pass 0.05.
  EXPECT_GT(loose, 3 * tight + 0.02f) << "tight " << tight << " loose " << loose;
  EXPECT_NEAR(again, tight, 0.01f) << "and back";
}

}  // namespace
}  // namespace fw::testing
