/*
 * Loads a road from scene JSON and probes it with downward rays to show that the built mesh also
 * works as a collider.
 */
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/physics/raycast_hit.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_road.h"
#include "support/test_context.h"

// The demo's road: a curved spline extruded into what is drawn and what is driven on.
TEST(SplineRoad, SceneFileBuildsTheDrawnAndTheSolidRoad) {
  // Physics is switched on for the raycasts. At z = 10 the road runs near x = 0 and is 6 wide, so
  // its edges lie near x = -3 and 3: the ray at x = 0 hits at y = 1, the one at x = 5 misses.
  fw::testing::TestContext ctx({.physics = true});
  auto doc = nlohmann::json::parse(R"({"objects": [{"name": "Road", "position": [0, 0, 0], "components": [
    {"type": "SplineComputer", "space": 0, "points": [[0, 1, 0], [0, 1, 20], [10, 1, 40], [30, 1, 50]]},
    {"type": "MeshRenderer"},
    {"type": "MeshCollider"},
    {"type": "SplineRoad", "width": 6, "segments": 40}]}]})");
  auto roots = ctx.Load(doc);
  ASSERT_TRUE(roots.ok()) << roots.error();
  auto* road = roots.value()[0]->GetComponent<fw::SplineRoad>();
  EXPECT_GE(road->triangleCount(), 80) << "two triangles per segment at least";
  ctx.Frame();
  fw::RaycastHit hit;
  ASSERT_TRUE(fw::Physics::Raycast({0, 5, 10}, {0, -1, 0}, hit, 10)) << "the road is solid where it is drawn";
  EXPECT_NEAR(hit.point.y, 1.0f, 0.05f);
  EXPECT_FALSE(fw::Physics::Raycast({5, 5, 10}, {0, -1, 0}, hit, 10)) << "and only as wide as its width";
}
