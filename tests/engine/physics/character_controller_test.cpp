/*
 * Runs a character controller through small physics scenes and checks where it ends up and which
 * events it raises. A rig builds the ground and a player whose mover calls Move in each fixed
 * step, so a test sets a velocity, lets simulated time pass and reads back position, flags and
 * recorded events. Recorders write into one list per rig, which the tests filter by event kind and
 * receiver. Obstacles are added after the rig exists and before time runs.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/character_controller.h"
#include "physics_test_util.h"

namespace fw::testing {
namespace {

/// Moves its controller every physics step like the bike mover: a forward speed and a steady
/// downward push.
class Walker : public Component {
  FW_COMPONENT(Walker)
 public:
  glm::vec3 velocity{0};
  float fall = 5.0f;
  int moves = 0;
  // Move takes a displacement, so both parts are scaled by the step: a fall of 5 with a 0.02 s
  // step pushes 0.1 down. The controller is used without a null check, so it must be on the same
  // object by the first physics step.
  void FixedUpdate() override {
    float dt = time().deltaTime;
    GetComponent<CharacterController>()->Move(velocity * dt + glm::vec3(0, -fall * dt, 0));
    ++moves;
  }
};
FW_REGISTER_COMPONENT(Walker)

constexpr float kSkin = 0.08f;

struct Rig {
  TestContext ctx{TestContextOptions{.physics = true}};
  std::vector<PhysicsEvent> events;
  GameObject* player = nullptr;
  CharacterController* cc = nullptr;
  Walker* walker = nullptr;

  // The ground is 1 thick and centred at -0.5, so its top is y = 0. The default start lies one
  // skin width above it, which is also the height of rest.
  explicit Rig(bool ground = true, glm::vec3 start = {0, kSkin, 0}) {
    if (ground) StaticBox(ctx, "Ground", {0, -0.5f, 0}, {60, 1, 60});
    player = ctx.Spawn("Player");
    player->transform().SetPosition(start);
    cc = player->AddComponent<CharacterController>();
    // Lifts the capsule by 1 so that the object's position marks its feet; the height checks rely
    // on that.
    cc->center = {0, 1, 0};
    walker = player->AddComponent<Walker>();
    // The recorder keeps the address of this member, so a Rig must stay where it was built.
    player->AddComponent<PhysicsRecorder>()->sink = &events;
  }
  glm::vec3 pos() const { return player->transform().position(); }
};

TEST(CharacterController, IsGroundedOnFlatGroundAndNotInTheAir) {
  Rig rig;
  rig.ctx.Seconds(0.3);
  EXPECT_TRUE(rig.cc->isGrounded());
  EXPECT_NEAR(rig.pos().y, kSkin, 0.01f) << "it rests a skin width above the ground";
  EXPECT_TRUE(HasFlag(rig.cc->collisionFlags(), CollisionFlags::Below));

  Rig air(true, {0, 10, 0});
  air.ctx.Seconds(0.3);
  EXPECT_FALSE(air.cc->isGrounded());
  EXPECT_NEAR(air.pos().y, 10.0f - 5.0f * 0.3f, 0.05f) << "falls freely by the pushed amount";
  EXPECT_NEAR(air.cc->velocity().y, -5.0f, 1e-3f);
}

struct SlopeCase {
  float degrees;
  bool climbs;
};

class ControllerSlopes : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(ControllerSlopes, ClimbsSlopesUpToTheLimitOnly) {
  const SlopeCase& c = GetParam();
  Rig rig;
  // A ramp rising along +z from z = 5, its near edge sunk into the ground.
  glm::quat tilt = glm::angleAxis(glm::radians(-c.degrees), glm::vec3(1, 0, 0));
  glm::vec3 along = tilt * glm::vec3(0, 0, 1);
  ASSERT_GT(along.y, 0);
  glm::vec3 start(0, 0, 5);
  // The box is 20 long and centred 9 up the slope, so it begins 1 before the point at z = 5. Going
  // back half its thickness along the normal puts the top face, not the middle, through that
  // point.
  StaticBox(rig.ctx, "Ramp", start + along * 9.0f - (tilt * glm::vec3(0, 1, 0)) * 0.5f, {10, 1, 20}, tilt);
  rig.walker->velocity = {0, 0, 4};
  rig.ctx.Seconds(3);
  glm::vec3 p = rig.pos();
  float slope = std::tan(glm::radians(c.degrees));
  if (c.climbs) {
    // On the flat, 3 s at 4 covers 12, of which 5 lead up to the ramp. Keeping 80% of the other 7
    // means passing z = 10.6.
    EXPECT_GT(p.z, 5 + 0.8f * (12 - 5));
    // The capsule's round bottom touches the slope uphill of its lowest point.
    float cosA = std::cos(glm::radians(c.degrees));
    // A sphere of radius 0.5 on a slope has its centre 0.5 / cosA straight above the surface, so
    // its lowest point is 0.5 * (1 / cosA - 1) above it. The skin is measured along the normal and
    // stretches likewise. At 35 degrees the two add about 0.11 and 0.10.
    float expected = (p.z - 5) * slope + 0.5f * (1 / cosA - 1) + kSkin / cosA;
    EXPECT_NEAR(p.y, expected, 0.03f) << "follows the ramp's surface";
    EXPECT_TRUE(rig.cc->isGrounded());
  } else {
    EXPECT_LT(p.z, 5.0f);
    EXPECT_LT(p.y, 0.35f);
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, ControllerSlopes,
                         ::testing::Values(SlopeCase{20, true}, SlopeCase{35, true}, SlopeCase{60, false}));

TEST(CharacterController, StopsAtAWallAndSlidesAlongItAtAnAngle) {
  Rig rig;
  StaticBox(rig.ctx, "Wall", {0, 2, 5.5f}, {40, 4, 1});  // front face at z = 5
  rig.walker->velocity = {0, 0, 6};
  rig.ctx.Seconds(1.5);
  // Wall face less capsule radius less skin gives 4.42; unhindered, 1.5 s at 6 would reach z = 9.
  float stop = 5.0f - 0.5f - kSkin;
  EXPECT_NEAR(rig.pos().z, stop, 0.02f);
  EXPECT_NEAR(rig.pos().x, 0.0f, 1e-3f);
  EXPECT_TRUE(HasFlag(rig.cc->collisionFlags(), CollisionFlags::Sides));
  EXPECT_TRUE(rig.cc->isGrounded());
  rig.ctx.Seconds(0.5);
  EXPECT_NEAR(rig.pos().z, stop, 0.02f) << "pushing on does not get it through";

  // At 45 degrees it glides along the wall with the along-wall share of its speed.
  rig.walker->velocity = glm::vec3(std::sqrt(18.0f), 0, std::sqrt(18.0f));
  float x0 = rig.pos().x;
  rig.ctx.Seconds(1.0);
  EXPECT_NEAR(rig.pos().x - x0, std::sqrt(18.0f) * 1.0f, 0.15f);
  EXPECT_NEAR(rig.pos().z, stop, 0.02f);
}

TEST(CharacterController, StepsOntoLedgesBelowTheStepOffset) {
  Rig rig;
  StaticBox(rig.ctx, "Kerb", {0, 0.1f, 5.5f}, {10, 0.2f, 1});   // 0.2 high
  StaticBox(rig.ctx, "Block", {4, 0.3f, 5.5f}, {2, 0.6f, 1});   // 0.6 high, beyond the step
  rig.walker->velocity = {0, 0, 3};
  rig.ctx.Seconds(2);
  EXPECT_GT(rig.pos().z, 5.0f) << "climbed the kerb";

  // Here the tall box lies right across the path, x from -5 to 5, with its face at z = 5.
  Rig blocked;
  StaticBox(blocked.ctx, "Block", {0, 0.3f, 5.5f}, {10, 0.6f, 1});
  blocked.walker->velocity = {0, 0, 3};
  blocked.ctx.Seconds(2);
  EXPECT_LT(blocked.pos().z, 5.0f);
}

TEST(CharacterController, ReportsEveryColliderItTouchesOncePerMove) {
  Rig rig;
  StaticBox(rig.ctx, "Wall", {0, 2, 5.5f}, {40, 4, 1});
  rig.walker->velocity = {0, 0, 6};
  rig.ctx.Seconds(1.5);  // pressed into the corner of ground and wall
  // Drops the hits of the approach, so that hits and moves are counted over the same steps.
  rig.events.clear();
  int before = rig.walker->moves;
  rig.ctx.Seconds(0.2);
  int moves = rig.walker->moves - before;
  ASSERT_GT(moves, 0);
  auto hits = Of(rig.events, "controllerHit", "Player");
  int ground = 0, wall = 0;
  for (auto& h : hits) {
    if (h.other == "Ground") {
      ++ground;
      EXPECT_NEAR(h.vector.y, 1.0f, 1e-3f);
    } else if (h.other == "Wall") {
      ++wall;
      EXPECT_NEAR(h.vector.z, -1.0f, 1e-3f);
    }
  }
  EXPECT_EQ(ground, moves);
  EXPECT_EQ(wall, moves);
  // Two hits per move in total also rules out any collider besides ground and wall.
  EXPECT_EQ(static_cast<int>(hits.size()), 2 * moves);
}

struct TriggerCase {
  float speed;
  float step;
};

class ControllerTriggers : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(ControllerTriggers, EntersAndLeavesTriggerVolumesOnce) {
  const TriggerCase& c = GetParam();
  Rig rig;
  rig.ctx.time().fixedDeltaTime = c.step;
  GameObject* line = StaticBox(rig.ctx, "FinishLine", {0, 1, 6}, {10, 2, 0.2f});
  line->GetComponent<BoxCollider>()->SetTrigger(true);
  line->GetComponent<BoxCollider>()->RefreshShape();
  line->AddComponent<PhysicsRecorder>()->sink = &rig.events;
  rig.walker->velocity = {0, 0, c.speed};
  // Long enough for about 24 units at either speed: well past the line at z = 6, yet still on the
  // ground, which ends at z = 30.
  rig.ctx.Seconds(24.0 / c.speed);
  ASSERT_GT(rig.pos().z, 10.0f);
  EXPECT_EQ(Others(Of(rig.events, "triggerEnter", "Player")), std::vector<std::string>{"FinishLine"});
  EXPECT_EQ(Others(Of(rig.events, "triggerExit", "Player")), std::vector<std::string>{"FinishLine"});
  EXPECT_EQ(Others(Of(rig.events, "triggerEnter", "FinishLine")), std::vector<std::string>{"Player"});
  EXPECT_EQ(Others(Of(rig.events, "triggerExit", "FinishLine")), std::vector<std::string>{"Player"});
  // Without at least one hit the loop below would pass without checking anything.
  EXPECT_TRUE(Of(rig.events, "controllerHit", "Player").size() > 0);
  for (auto& h : Of(rig.events, "controllerHit", "Player")) EXPECT_NE(h.other, "FinishLine") << "triggers do not block";
}

// The second case crosses the 0.2-deep line within one move (2.5 units per 20 Hz step).
INSTANTIATE_TEST_SUITE_P(Speeds, ControllerTriggers,
                         ::testing::Values(TriggerCase{4, 0.02f}, TriggerCase{50, 0.05f}));

TEST(CharacterController, DynamicBodiesBumpIntoIt) {
  Rig rig;
  // The 0.2 offset is within the capsule's 0.5 radius, so the ball comes down on it off centre.
  Rigidbody* ball = Ball(rig.ctx, "Ball", {0.2f, 6, 0}, 0.3f);
  ball->gameObject()->AddComponent<PhysicsRecorder>()->sink = &rig.events;
  rig.ctx.Seconds(2);
  auto hits = Of(rig.events, "collisionEnter", "Ball");
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].other, "Player") << "it lands on the capsule before it reaches the ground";
  EXPECT_NEAR(rig.pos().y, kSkin, 0.01f) << "and the controller is not pushed";
}

}  // namespace
}  // namespace fw::testing
