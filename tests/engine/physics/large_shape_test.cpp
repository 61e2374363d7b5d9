#include <gtest/gtest.h>

#include "physics_test_util.h"

namespace fw::testing {
namespace {

// The generated levels lay their ground as one unit box scaled by its transform to hundreds or
// thousands of units, with its top face at y 0; the rider's ground rays start a few
// centimetres to a metre above it.
struct GroundCase {
  const char* what;
  glm::vec3 scale;
  bool scaledAfterCreation;  // transform scaled after the collider exists
  glm::vec3 offset;          // ray origin from the box centre, on the top face's plane
  float height;              // ray origin above the top face
  float maxDistance;
};

class LargeGround : public ::testing::TestWithParam<GroundCase> {};

TEST_P(LargeGround, DownwardRaysHitTheTopFaceEverywhere) {
  const GroundCase& c = GetParam();
  TestContext ctx({.physics = true});
  const glm::vec3 centre{565.9f, 0, -895.7f};
  GameObject* ground = ctx.Spawn("Ground");
  ground->transform().SetPosition(centre);
  if (!c.scaledAfterCreation) ground->transform().SetLocalScale(c.scale);
  auto* box = ground->AddComponent<BoxCollider>();
  box->SetSize({10, 1, 10});
  box->SetCenter({0, -0.5f, 0});
  box->RefreshShape();
  if (c.scaledAfterCreation) {
    ctx.Frames(1);
    ground->transform().SetLocalScale(c.scale);
  }
  ctx.Frames(1);

  RaycastHit hit;
  glm::vec3 origin = centre + c.offset + glm::vec3(0, c.height, 0);
  ASSERT_TRUE(Physics::Raycast(origin, {0, -1, 0}, hit, c.maxDistance)) << c.what;
  EXPECT_EQ(hit.collider, box) << c.what;
  EXPECT_NEAR(hit.distance, c.height, 1e-3f) << c.what;
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << c.what;
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f) << c.what;
  EXPECT_FALSE(Physics::Raycast(origin, {0, -1, 0}, c.height * 0.9f)) << c.what << ": a ray too short";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeGround,
    ::testing::Values(
        GroundCase{"300 x 400 at the centre", {30, 1, 40}, false, {0, 0, 0}, 0.3f, 0.4f},
        GroundCase{"300 x 400, 100 off the centre", {30, 1, 40}, false, {100, 0, 0}, 0.3f, 0.4f},
        GroundCase{"300 x 400, 100 off diagonally", {30, 1, 40}, false, {-70, 0, 71}, 0.3f, 0.4f},
        GroundCase{"300 x 400, near the rim", {30, 1, 40}, false, {149, 0, -199}, 0.3f, 0.4f},
        GroundCase{"300 x 400, long ray from a metre up", {30, 1, 40}, false, {100, 0, 30}, 1.0f, 50.0f},
        GroundCase{"300 x 400, ray from just above", {30, 1, 40}, false, {-100, 0, 10}, 0.02f, 0.4f},
        GroundCase{"300 x 400 scaled after creation", {30, 1, 40}, true, {100, 0, 0}, 0.3f, 0.4f},
        GroundCase{"level 10's ground", {203.3f, 1, 295.2f}, false, {400, 0, -600}, 0.3f, 0.4f},
        GroundCase{"level 10's ground, 100 off", {203.3f, 1, 295.2f}, true, {0, 0, 100}, 1.0f, 50.0f}));

}  // namespace
}  // namespace fw::testing
