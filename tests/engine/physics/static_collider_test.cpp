// Static colliders are only looked at again after something about them changed: every kind of
// change must still reach the simulation at the next step.
#include <cmath>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "physics_test_util.h"

namespace fw::testing {
namespace {

// A 2-unit box (top at y 1) on "Box", a child of "Holder"; both at the origin. "Elsewhere" is
// an empty object 10 units along +x.
struct StaticScene {
  TestContext ctx{TestContextOptions{.physics = true}};
  GameObject* holder = ctx.Spawn("Holder");
  GameObject* elsewhere = ctx.Spawn("Elsewhere");
  GameObject* object = ctx.Spawn("Box", &holder->transform());
  BoxCollider* box = object->AddComponent<BoxCollider>();
  StaticScene() {
    elsewhere->transform().SetPosition({10, 0, 0});
    box->SetSize({2, 2, 2});
    // Several steps first: the collider has settled and nothing about it is pending.
    ctx.Frames(3);
  }
  // What a ray straight down at (x, z) meets, if anything.
  const char* Down(float x, float z, uint32_t mask = Physics::kDefaultRaycastLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide) {
    RaycastHit hit;
    if (!Physics::Raycast({x, 10, z}, {0, -1, 0}, hit, 20, mask, triggers)) return nullptr;
    return hit.collider->gameObject()->name.c_str();
  }
  float TopAt(float x, float z) {
    RaycastHit hit;
    return Physics::Raycast({x, 10, z}, {0, -1, 0}, hit, 20) ? hit.point.y : -100.0f;
  }
};

struct StaticChange {
  const char* what;
  std::function<void(StaticScene&)> change;
  glm::vec2 hitAfter;   // a ray down here meets the box only after the change
  glm::vec2 missAfter;  // and here only before it
};

void PrintTo(const StaticChange& c, std::ostream* os) { *os << c.what; }

class StaticChanges : public ::testing::TestWithParam<StaticChange> {};

TEST_P(StaticChanges, ReachTheSimulationAtTheNextStep) {
  const StaticChange& c = GetParam();
  StaticScene s;
  ASSERT_EQ(s.Down(c.hitAfter.x, c.hitAfter.y), nullptr);
  ASSERT_STREQ(s.Down(c.missAfter.x, c.missAfter.y), "Box");
  c.change(s);
  PhysicsOf(s.ctx).FixedStep(0.02f);
  EXPECT_STREQ(s.Down(c.hitAfter.x, c.hitAfter.y), "Box");
  EXPECT_EQ(s.Down(c.missAfter.x, c.missAfter.y), nullptr);
  // And again later: a change after the first one is not lost either.
  s.ctx.Frames(2);
  s.object->transform().SetPosition(s.object->transform().position() + glm::vec3(20, 0, 0));
  PhysicsOf(s.ctx).FixedStep(0.02f);
  EXPECT_STREQ(s.Down(c.hitAfter.x + 20, c.hitAfter.y), "Box");
}

INSTANTIATE_TEST_SUITE_P(
    Physics, StaticChanges,
    ::testing::Values(
        StaticChange{"moved", [](StaticScene& s) { s.object->transform().SetPosition({5, 0, 0}); }, {5, 0}, {0, 0}},
        StaticChange{"parentMoved", [](StaticScene& s) { s.holder->transform().SetPosition({0, 0, 5}); }, {0, 5}, {0, 0}},
        StaticChange{"grandparentMoved",
                     [](StaticScene& s) {
                       s.holder->transform().SetParent(&s.elsewhere->transform(), false);
                       s.ctx.Frames(2);  // settled again under its new parent
                       s.elsewhere->transform().SetPosition({10, 0, 6});
                     },
                     {10, 6}, {0, 0}},
        StaticChange{"reparented",
                     [](StaticScene& s) { s.object->transform().SetParent(&s.elsewhere->transform(), false); },
                     {10, 0}, {0, 0}},
        StaticChange{"resized", [](StaticScene& s) { s.box->SetSize({12, 2, 0.5f}); }, {5, 0}, {0, 0.9f}},
        StaticChange{"recentred", [](StaticScene& s) { s.box->SetCenter({0, 0, 5}); }, {0, 5}, {0, 0}},
        StaticChange{"parentScaled", [](StaticScene& s) { s.holder->transform().SetLocalScale({0.2f, 1, 6}); }, {0, 5},
                     {0.5f, 0}},
        StaticChange{"disabledAndMovedThenEnabled",
                     [](StaticScene& s) {
                       s.box->SetEnabled(false);
                       s.object->transform().SetPosition({5, 0, 0});
                       PhysicsOf(s.ctx).FixedStep(0.02f);
                       EXPECT_EQ(s.Down(0, 0), nullptr);
                       EXPECT_EQ(s.Down(5, 0), nullptr);
                       s.box->SetEnabled(true);
                     },
                     {5, 0}, {0, 0}},
        StaticChange{"objectDeactivatedAndMovedThenActivated",
                     [](StaticScene& s) {
                       s.holder->SetActive(false);
                       s.holder->transform().SetPosition({5, 0, 0});
                       PhysicsOf(s.ctx).FixedStep(0.02f);
                       s.holder->SetActive(true);
                     },
                     {5, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

// A turn leaves the box under the same ray: the height of the tilted top shows it arrived.
TEST(StaticCollider, RotationAndCapsuleShapeChangesReachTheSimulation) {
  StaticScene s;
  s.object->transform().SetRotation(Transform::EulerToQuat({0, 0, 45}));
  PhysicsOf(s.ctx).FixedStep(0.02f);
  EXPECT_NEAR(s.TopAt(0, 0), std::sqrt(2.0f), 1e-3f);

  GameObject* post = s.ctx.Spawn("Post");
  post->transform().SetPosition({0, 0, 20});
  auto* capsule = post->AddComponent<CapsuleCollider>();
  s.ctx.Frames(2);
  EXPECT_NEAR(s.TopAt(0, 20), 1.0f, 1e-3f);
  capsule->SetHeight(6);
  PhysicsOf(s.ctx).FixedStep(0.02f);
  EXPECT_NEAR(s.TopAt(0, 20), 3.0f, 1e-3f);
  EXPECT_EQ(s.TopAt(0.9f, 20), -100.0f);
  capsule->SetRadius(1);
  PhysicsOf(s.ctx).FixedStep(0.02f);
  EXPECT_NEAR(s.TopAt(0.9f, 20), 2.0f + std::sqrt(1.0f - 0.81f), 0.02f);
}

TEST(StaticCollider, LayerAndTriggerChangesReachTheSimulation) {
  StaticScene s;
  s.object->SetLayer(8);
  PhysicsOf(s.ctx).FixedStep(0.02f);
  EXPECT_EQ(s.Down(0, 0, ~(1u << 8)), nullptr);
  EXPECT_STREQ(s.Down(0, 0, 1u << 8), "Box");

  s.box->SetTrigger(true);
  PhysicsOf(s.ctx).FixedStep(0.02f);
  EXPECT_EQ(s.Down(0, 0, Physics::kAllLayers, QueryTriggerInteraction::Ignore), nullptr);
  EXPECT_STREQ(s.Down(0, 0, Physics::kAllLayers, QueryTriggerInteraction::Collide), "Box");

  // A trigger now: a ball dropped through it falls on, and the box reports the overlap.
  std::vector<PhysicsEvent> events;
  s.object->AddComponent<PhysicsRecorder>()->sink = &events;
  Ball(s.ctx, "Ball", {0, 3, 0}, 0.25f);
  s.ctx.Frames(60);
  EXPECT_FALSE(Of(events, "triggerEnter", "Box").empty());
}

}  // namespace
}  // namespace fw::testing
