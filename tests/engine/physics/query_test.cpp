/*
 * Checks what physics queries report: rays against boxes, body parts and meshes, then sphere casts
 * and overlaps, and finally queries with no physics world at all. Most expectations are plain
 * geometry, the distance from the ray's origin to the near face of a shape. The table-driven cases
 * share one row of boxes along z and vary the origin, length, layer mask and trigger handling. The
 * mesh tests also cover bad and missing mesh data, which must be logged and must leave nothing to
 * hit.
 */
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/physics/mesh_collider.h"
#include "physics_test_util.h"

namespace fw::testing {
namespace {

// Boxes along +z: "Ignored" on the ignore-raycast layer at z 2, "Near" (layer 0) at z 5,
// "Trigger" (a trigger, layer 0) at z 7, "Far" (layer 8) at z 10; each 1 unit deep.
struct RayScene {
  // Members are initialised before the constructor body runs, so the context exists by the time
  // the boxes are spawned into it.
  TestContext ctx{TestContextOptions{.physics = true}};
  RayScene() {
    StaticBox(ctx, "Ignored", {0, 0, 2}, {1, 1, 1}, {1, 0, 0, 0}, Physics::kIgnoreRaycastLayer);
    StaticBox(ctx, "Near", {0, 0, 5}, {1, 1, 1});
    StaticBox(ctx, "Trigger", {0, 0, 7}, {1, 1, 1})->GetComponent<BoxCollider>()->SetTrigger(true);
    StaticBox(ctx, "Far", {0, 0, 10}, {1, 1, 1}, {1, 0, 0, 0}, 8);
    // The tests cast rays without running a frame first, so the poses set above are pushed to the
    // physics side here.
    Physics::SyncTransforms();
  }
};

struct RayCase {
  const char* what;
  glm::vec3 origin;
  float maxDistance;
  uint32_t mask;
  QueryTriggerInteraction triggers;
  const char* expected;  // nullptr: no hit
  // Not read when a miss is expected.
  float distance;
};

class Raycasts : public ::testing::TestWithParam<RayCase> {};

TEST_P(Raycasts, HitOrMissByMaskDistanceAndTriggers) {
  const RayCase& c = GetParam();
  RayScene scene;
  RaycastHit hit;
  bool found = Physics::Raycast(c.origin, {0, 0, 1}, hit, c.maxDistance, c.mask, c.triggers);
  // A miss ends the test here, because the checks below read fields that only a hit fills in.
  if (!c.expected) {
    EXPECT_FALSE(found) << c.what << " hit " << (found ? hit.collider->gameObject()->name : "");
    return;
  }
  ASSERT_TRUE(found) << c.what;
  EXPECT_EQ(hit.collider->gameObject()->name, c.expected) << c.what;
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
  // The ray runs along +z, so the hit point is the origin moved by the distance in z, and the face
  // it meets looks back along -z.
  EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::vec3(0, 0, c.distance))), 0.0f, 1e-3f) << c.what;
  EXPECT_NEAR(glm::length(hit.normal - glm::vec3(0, 0, -1)), 0.0f, 1e-3f) << c.what;
  // None of the boxes has a Rigidbody, so a hit has no body to name.
  EXPECT_EQ(hit.rigidbody, nullptr);
}

// Bit n of a mask stands for layer n.
constexpr uint32_t kOnly8 = 1u << 8;
constexpr uint32_t kOnly2 = 1u << 2;
using Q = QueryTriggerInteraction;
// Each near face lies half a unit before its box's centre. From z 0, "Near" at z 5 is hit at 4.5,
// which is why a ray of 4.4 falls short. From z 5 the ray starts inside "Near", skips it and meets
// "Trigger" at 7 - 0.5 - 5 = 1.5; with triggers ignored it goes on to "Far" at 10 - 0.5 - 5 = 4.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Raycasts,
    ::testing::Values(RayCase{"default mask skips ignore-raycast", {0, 0, 0}, 100, Physics::kDefaultRaycastLayers,
                              Q::UseGlobal, "Near", 4.5f},
                      RayCase{"named layer only", {0, 0, 0}, 100, kOnly2, Q::UseGlobal, "Ignored", 1.5f},
                      RayCase{"mask of layer 8 passes the others", {0, 0, 0}, 100, kOnly8, Q::UseGlobal, "Far", 9.5f},
                      RayCase{"no layer in the mask", {0, 0, 0}, 100, 1u << 5, Q::UseGlobal, nullptr, 0},
                      RayCase{"too short", {0, 0, 0}, 4.4f, Physics::kDefaultRaycastLayers, Q::UseGlobal, nullptr, 0},
                      RayCase{"from inside a box it is not seen", {0, 0, 5}, 100, Physics::kDefaultRaycastLayers,
                              Q::UseGlobal, "Trigger", 1.5f},
                      RayCase{"triggers ignored on request", {0, 0, 5}, 100, Physics::kDefaultRaycastLayers, Q::Ignore,
                              "Far", 4.5f},
                      RayCase{"triggers seen on request", {0, 0, 6}, 100, Physics::kDefaultRaycastLayers, Q::Collide,
                              "Trigger", 0.5f},
                      RayCase{"past everything", {0, 0, 11}, 100, Physics::kAllLayers, Q::UseGlobal, nullptr, 0}));

TEST(Raycast, FollowsTheGlobalTriggerSettingAndReportsAllHitsInOrder) {
  RayScene scene;
  Physics::SetQueriesHitTriggers(false);
  RaycastHit hit;
  // From z 6 the trigger's face at 6.5 comes before the face of "Far" at 9.5, so the name that is
  // hit shows which setting was in force. The direction has length 2, so it need not be a unit
  // vector to find the right collider.
  ASSERT_TRUE(Physics::Raycast({0, 0, 6}, {0, 0, 2}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "Far");
  Physics::SetQueriesHitTriggers(true);
  ASSERT_TRUE(Physics::Raycast({0, 0, 6}, {0, 0, 2}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "Trigger");

  std::vector<std::string> names;
  // Starts in front of all four boxes and masks nothing out. The trigger belongs in the list
  // because the global setting was switched on above.
  for (const RaycastHit& h : Physics::RaycastAll({0, 0, -1}, {0, 0, 1}, 100, Physics::kAllLayers))
    names.push_back(h.collider->gameObject()->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Ignored", "Near", "Trigger", "Far"}));
}

TEST(Raycast, NamesTheColliderAndItsBody) {
  TestContext ctx({.physics = true});
  // A body whose collider sits on a child object on another layer.
  GameObject* root = ctx.Spawn("Rider");
  root->transform().SetPosition({0, 0, 5});
  auto* rb = root->AddComponent<Rigidbody>();
  // Kinematic, so gravity does not pull the body down during the frames below and the rays' fixed
  // heights stay valid.
  rb->SetKinematic(true);
  GameObject* part = ctx.Spawn("Torso", &root->transform());
  part->SetLayer(8);
  part->transform().SetLocalPosition({0, 1, 0});
  part->AddComponent<BoxCollider>();

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject(), part);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  // The mask holds every layer except 8. The root was never put on layer 8, so a hit here would
  // mean the body's layer was used in place of the part's.
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 100, ~(1u << 8))) << "the part's own layer decides";

  // Moving the part within its body moves that part of the body's shape.
  part->transform().SetLocalPosition({0, 3, 0});
  // Lets the new local position reach the body's shape. The box then spans y 2.5 to 3.5, clear of
  // the ray at y 1.
  ctx.Frames(2);
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}));
  ASSERT_TRUE(Physics::Raycast({0, 3, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject(), part);
}

// A square of the given side, centred on the y axis at height y. Both triangles are wound so that
// the cross product of their edges points to +y, which makes the top the front side.
std::shared_ptr<MeshData> Quad(float size, float y) {
  auto m = std::make_shared<MeshData>();
  float h = size / 2;
  m->positions = {{-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h}};
  m->indices = {0, 2, 1, 0, 3, 2};
  return m;
}

TEST(Raycast, HitsMeshCollidersFromEitherSideWithTheNormalFacingTheRay) {
  TestContext ctx({.physics = true});
  GameObject* road = ctx.Spawn("Road");
  road->AddComponent<MeshCollider>()->SetMesh(Quad(10, 1));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject(), road);
  EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  EXPECT_GE(hit.triangleIndex, 0);
  // Comes from below and meets the back of the triangles; the normal must flip to -y to face the
  // ray.
  ASSERT_TRUE(Physics::Raycast({1, -5, 1}, {0, 1, 0}, hit));
  EXPECT_NEAR(hit.normal.y, -1.0f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({20, 5, 1}, {0, -1, 0}));
}

// The extra triangle names vertex 99 of a mesh that has four. One bad index rejects the whole
// mesh, so even the two good triangles must not be hit.
TEST(MeshCollider, BadMeshDataIsLoggedAndCollidesWithNothing) {
  TestContext ctx({.physics = true});
  GameObject* road = ctx.Spawn("BrokenRoad");
  auto bad = Quad(10, 0);
  bad->indices.push_back(99);
  bad->indices.push_back(0);
  bad->indices.push_back(1);
  road->AddComponent<MeshCollider>()->SetMesh(bad);
  EXPECT_TRUE(ctx.log().Contains("BrokenRoad"));
  EXPECT_TRUE(ctx.log().Contains("index 99"));
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));
  ctx.Frames(3);  // and stepping with it is fine
  // The same component must recover once it is given good data, and the ray sees the new shape
  // without a frame in between.
  road->GetComponent<MeshCollider>()->SetMesh(Quad(10, 0));
  EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));
}

// A mesh that cannot be found does not fail the load: "Deck" still works, while "Ghost" gets no
// shape and the log names both the object and the mesh path.
TEST(MeshCollider, SceneFilesNameTheMeshAndAMissingOneIsLogged) {
  TestContext ctx({.physics = true});
  auto loaded = ctx.Load(nlohmann::json::parse(R"({"objects": [
    {"name": "Deck", "position": [0, 1, 0], "components": [{"type": "MeshCollider", "mesh": "Plane"}]},
    {"name": "Ghost", "position": [40, 1, 0], "components": [{"type": "MeshCollider", "mesh": "Models/NoSuchPark.glb"}]}
  ]})"));
  ASSERT_TRUE(loaded) << loaded.error();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({2, 5, 3}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
  EXPECT_EQ(hit.gameObject()->name, "Deck");
  EXPECT_FALSE(Physics::Raycast({40, 5, 0}, {0, -1, 0}));
  EXPECT_TRUE(ctx.log().Contains("Ghost"));
  EXPECT_TRUE(ctx.log().Contains("NoSuchPark"));
}

TEST(Queries, SphereCastAndOverlapSphere) {
  TestContext ctx({.physics = true});
  StaticBox(ctx, "Wall", {0, 0, 5}, {4, 4, 1});
  StaticBox(ctx, "Post", {3, 0, 0}, {1, 1, 1});
  RaycastHit hit;
  // The distance is how far the sphere's centre travels: the wall's face is at z 4.5 and the
  // radius is 0.5, so contact comes at 4.0. At the start the sphere reaches x 2.3, just clear of
  // the post, whose side is at x 2.5.
  ASSERT_TRUE(Physics::SphereCast({1.8f, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider->gameObject()->name, "Wall");
  EXPECT_NEAR(hit.distance, 4.0f, 0.02f);
  // Moved to x 2.2, the sphere reaches x 2.7 and overlaps the post.
  auto near = Physics::OverlapSphere({2.2f, 0, 0}, 0.5f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->gameObject()->name, "Post");
  EXPECT_TRUE(Physics::OverlapSphere({-3, 0, 0}, 0.5f).empty());
}

TEST(Physics, WithoutAWorldQueriesFindNothingAndComponentsStayInert) {
  TestContext ctx;  // no physics
  GameObject* go = ctx.Spawn("Box");
  go->AddComponent<BoxCollider>();
  auto* rb = go->AddComponent<Rigidbody>();
  rb->AddForce({0, 0, 2}, ForceMode::VelocityChange);
  ctx.Frames(5);
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));
  // The velocity change is kept on the component itself, but with no world to step it neither
  // gravity nor motion is applied, so the object stays at the origin.
  EXPECT_EQ(rb->velocity(), glm::vec3(0, 0, 2));
  EXPECT_EQ(go->transform().position(), glm::vec3(0));
}

}  // namespace
}  // namespace fw::testing
