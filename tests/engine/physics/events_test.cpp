/*
 * Checks which trigger and collision events reach which object, in what order and how often, and
 * how layers and world lifetime affect contacts. Most scenes drop balls onto or through static
 * boxes while recorders on the objects append to one shared list, which is then filtered by kind
 * and receiver. The layer scene judges by resting heights instead, and the last test drives a
 * physics world by hand to destroy it before its components.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/physics/physics_internal.h"
#include "physics_test_util.h"

namespace fw::testing {
namespace {

TEST(Triggers, EnterAndExitOncePerOverlapOnBothSidesInSerialOrder) {
  TestContext ctx({.physics = true});
  std::vector<PhysicsEvent> events;
  GameObject* zone = StaticBox(ctx, "Zone", {0, 0, 0}, {12, 2, 2});
  zone->GetComponent<BoxCollider>()->SetTrigger(true);
  zone->GetComponent<BoxCollider>()->RefreshShape();
  zone->AddComponent<PhysicsRecorder>()->sink = &events;
  // Created right to left, so creation order and position order disagree.
  std::vector<Rigidbody*> balls;
  // All four start at the same height, so they reach the zone in the same step and only the
  // tie-break decides the order. Ball0 is at x = 4.5 and Ball3 at -4.5, so sorting by position
  // would give the reverse.
  for (int i = 0; i < 4; ++i) {
    Rigidbody* b = Ball(ctx, "Ball" + std::to_string(i), {4.5f - 3.0f * static_cast<float>(i), 3, 0}, 0.4f);
    b->gameObject()->AddComponent<PhysicsRecorder>()->sink = &events;
    balls.push_back(b);
  }
  ctx.Seconds(2.5);  // they fall through the zone and out of it

  auto enters = Of(events, "triggerEnter", "Zone");
  auto exits = Of(events, "triggerExit", "Zone");
  std::vector<std::string> expected{"Ball0", "Ball1", "Ball2", "Ball3"};
  EXPECT_EQ(Others(enters), expected) << "one enter each, ordered by serial";
  EXPECT_EQ(Others(exits), expected);
  for (int i = 0; i < 4; ++i) {
    std::string name = "Ball" + std::to_string(i);
    EXPECT_EQ(Others(Of(events, "triggerEnter", name)), std::vector<std::string>{"Zone"});
    EXPECT_EQ(Others(Of(events, "triggerExit", name)), std::vector<std::string>{"Zone"});
  }
  ASSERT_FALSE(enters.empty());
  ASSERT_FALSE(exits.empty());
  // The zone spans y -1 to 1. With radius 0.4 a ball enters after falling 1.6, at about 0.57 s,
  // and leaves after 4.4, at about 0.95 s, so every enter must precede the first exit.
  EXPECT_LT(enters.back().time, exits.front().time);
  // Enter of the zone side comes right before the ball's own, exits before enters in a step.
  auto first = std::find_if(events.begin(), events.end(), [](auto& e) { return e.kind == "triggerEnter"; });
  // Stops here if nothing was found, since the next line dereferences the iterator.
  ASSERT_NE(first, events.end());
  EXPECT_EQ(first->self, "Zone");
}

TEST(Triggers, ABodyInsideAZoneStaysInsideWhileItSleeps) {
  TestContext ctx({.physics = true});
  std::vector<PhysicsEvent> events;
  StaticBox(ctx, "Ground", {0, -0.5f, 0}, {10, 1, 10});
  GameObject* zone = StaticBox(ctx, "Zone", {0, 1, 0}, {4, 2, 4});
  zone->GetComponent<BoxCollider>()->SetTrigger(true);
  zone->GetComponent<BoxCollider>()->RefreshShape();
  zone->AddComponent<PhysicsRecorder>()->sink = &events;
  Rigidbody* ball = Ball(ctx, "Ball", {0, 0.5f, 0});
  ctx.Seconds(5);
  // The single enter and missing exit below prove the point only if the ball really went to sleep
  // inside the zone.
  EXPECT_TRUE(ball->IsSleeping());
  EXPECT_EQ(Of(events, "triggerEnter").size(), 1u);
  EXPECT_TRUE(Of(events, "triggerExit").empty());
  // Moving it out through its Transform ends the overlap.
  ball->transform().SetPosition({8, 0.5f, 0});
  // The zone ends at x = 2, so x = 8 is clear of it. Three frames are enough for a physics step to
  // notice the move.
  ctx.Frames(3);
  EXPECT_EQ(Of(events, "triggerExit").size(), 1u);
}

TEST(Collisions, ReachTheBodysObjectAndTheOtherSideOnce) {
  TestContext ctx({.physics = true});
  std::vector<PhysicsEvent> events;
  GameObject* ground = StaticBox(ctx, "Ground", {0, -0.5f, 0}, {10, 1, 10});
  ground->AddComponent<PhysicsRecorder>()->sink = &events;
  // The collider is on a child; the recorder on the body's object still hears the contact.
  GameObject* body = ctx.Spawn("Body");
  body->transform().SetPosition({0, 3, 0});
  body->AddComponent<PhysicsRecorder>()->sink = &events;
  body->AddComponent<Rigidbody>();
  // The body has no collider of its own; the child's sphere becomes its shape.
  GameObject* wheel = ctx.Spawn("Wheel", &body->transform());
  wheel->AddComponent<SphereCollider>();
  ctx.Seconds(2);
  auto bodyHits = Of(events, "collisionEnter", "Body");
  ASSERT_EQ(bodyHits.size(), 1u);
  EXPECT_EQ(bodyHits[0].other, "Ground");
  auto groundHits = Of(events, "collisionEnter", "Ground");
  ASSERT_EQ(groundHits.size(), 1u);
  // The ground is told the object that carries the collider, not the one that carries the body.
  EXPECT_EQ(groundHits[0].other, "Wheel");
  // The sphere's underside starts at 2.5, so it lands at sqrt(2 * 9.81 * 2.5), about 7.0. The 0.4
  // leaves room for two steps of gravity at about 0.2 each.
  EXPECT_NEAR(glm::length(groundHits[0].vector), std::sqrt(2 * 9.81f * 2.5f), 0.4f);
  EXPECT_GT(groundHits[0].vector.y, 0) << "seen from the ground, the ball comes from above";
}

TEST(Layers, TheMatrixDecidesWhatAKnockedRiderStillHits) {
  TestContext ctx({.physics = true});
  constexpr int kKnocked = 8, kTrack = 9;
  Physics::IgnoreLayerCollision(kKnocked, 0);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, kKnocked)) << "symmetric";
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kKnocked, kTrack));
  StaticBox(ctx, "Road", {0, -0.5f, 0}, {10, 1, 10});
  // The track's top is y = -5, so a ball of radius 0.5 rests on it at -4.5, against 0.5 on the
  // road.
  StaticBox(ctx, "Track", {0, -5.5f, 0}, {10, 1, 10}, {1, 0, 0, 0}, kTrack);
  Rigidbody* rider = Ball(ctx, "Rider", {0, 1, 0});
  Rigidbody* ragdoll = Ball(ctx, "Ragdoll", {3, 1, 0}, 0.5f, 1.0f, kKnocked);
  ctx.Seconds(2);
  EXPECT_NEAR(rider->transform().position().y, 0.5f, 0.05f) << "layer 0 stands on the road";
  EXPECT_NEAR(ragdoll->transform().position().y, -4.5f, 0.05f) << "layer 8 falls through to the track";
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "Road") << "queries use their own mask, not the matrix";

  // Moving a resting rider to the knocked layer drops it through.
  rider->gameObject()->SetLayer(kKnocked);
  ctx.Seconds(2);
  EXPECT_NEAR(rider->transform().position().y, -4.5f, 0.05f);
  Physics::IgnoreLayerCollision(kKnocked, kTrack);
  ctx.Seconds(2);
  // The track's underside is at y = -6, so a centre below that has passed through the slab instead
  // of sinking into it.
  EXPECT_LT(rider->transform().position().y, -6.0f) << "matrix changes apply to resting bodies too";
}

TEST(PhysicsWorld, ComponentsOutliveAWorldThatGoesFirst) {
  // Components hold a record the world owns; destroying the world cuts the link.
  TestContext ctx;
  // The context is made without the physics option; this separate world can therefore be destroyed
  // while the components live on.
  auto world = std::make_unique<PhysicsWorld>(ctx.engine());
  GameObject* go = ctx.Spawn("Box");
  auto* box = go->AddComponent<BoxCollider>();
  auto* rb = go->AddComponent<Rigidbody>();
  world->impl().AddCollider(*box, false);
  // The collider was registered before the body, and must still end up attached to it.
  world->impl().AddBody(*rb);
  EXPECT_TRUE(box->isRegistered());
  EXPECT_EQ(box->attachedRigidbody(), rb);
  world.reset();
  EXPECT_FALSE(box->isRegistered());
  // With no world left, the change has to land in the component's own velocity: 0 + 1 along x.
  rb->AddForce({1, 0, 0}, ForceMode::VelocityChange);
  EXPECT_EQ(rb->velocity(), glm::vec3(1, 0, 0));
  ctx.world().Destroy(go);
  ctx.Frame();
}

}  // namespace
}  // namespace fw::testing
