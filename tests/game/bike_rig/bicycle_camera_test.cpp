// The chase camera's height on slopes and its follow.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/bike_rig/bicycle_camera.h"
#include "support/test_context.h"

namespace {

// Checks three things per slope: the measured angle, the size of one frame's change, and where the
// height ends. The sign of the slope must not matter, so the 25° drop climbs to 8 like the 20°
// climb.
TEST(BicycleCamera, ClimbingASteepSlopeRaisesTheHeightEachFrameToItsCapAndTheFlatLowersIt) {
  struct Case {
    float slope;
    float startHeight, endHeight;
  };
  // A 20° climb (or drop) raises it; 17° exactly and level ground lower it.
  const Case cases[] = {{20, 5, 8}, {17, 5, 4}, {0, 5, 4}, {-25, 6, 8}};
  for (const Case& k : cases) {
    fw::testing::TestContext ctx;
    fw::GameObject* bike = ctx.Spawn("bike");
    bike->transform().SetRotation(fw::Transform::EulerToQuat({-k.slope, 0, 0}));  // nose up
    auto* cam = ctx.SpawnWith<BicycleCamera>("camera");
    cam->target = bike;
    cam->height = k.startHeight;
    ctx.Frame();
    EXPECT_NEAR(BicycleCamera::SlopeAngle(bike->transform().forward()), std::abs(k.slope), 1e-3f);
    const float step = cam->slopDamp * ctx.time().fixedDeltaTime;
    // Read after the first frame, so the difference covers exactly one step.
    float previous = cam->height;
    ctx.Frame();
    EXPECT_NEAR(std::abs(cam->height - previous), step, 1e-6f) << "slope " << k.slope;
    // Long enough to reach the limit from either start. The exact comparison shows the height
    // stops at 8 or 4 and does not swing around it.
    ctx.Frames(3000);
    EXPECT_FLOAT_EQ(cam->height, k.endHeight) << "slope " << k.slope;
  }
}

TEST(BicycleCamera, ExactlySeventeenDegreesCountsAsLevel) {
  fw::testing::TestContext ctx;
  auto* cam = ctx.SpawnWith<BicycleCamera>("camera");
  cam->height = 5;
  // 17 itself must step down and 17.001 up, so the threshold is a strict comparison.
  const float step = cam->slopDamp * 0.02f;
  const std::pair<float, float> cases[] = {{17.0f, 5 - step}, {17.001f, 5 + step}, {90.0f, 5 + step}};
  for (auto [slope, next] : cases) EXPECT_FLOAT_EQ(cam->NextHeight(slope, 0.02f), next) << slope;
}

TEST(BicycleCamera, SettlesBehindAndAboveTheBicycleLookingAtIt) {
  fw::testing::TestContext ctx;
  fw::GameObject* bike = ctx.Spawn("bike");
  bike->transform().SetPositionAndRotation({10, 0, 5}, fw::Transform::EulerToQuat({0, 90, 0}));
  auto* cam = ctx.SpawnWith<BicycleCamera>("camera");
  cam->target = bike;
  cam->distance = 6;
  cam->lookAtHeight = 1;
  ctx.Seconds(5);
  const glm::vec3 p = cam->transform().position();
  EXPECT_NEAR(p.x, 10 - 6, 0.05f) << "behind a bicycle heading +x";
  EXPECT_NEAR(p.z, 5, 0.05f);
  EXPECT_NEAR(p.y, cam->height, 0.1f);
  // The aim point is the bicycle's position raised by lookAtHeight: (10, 0, 5) becomes (10, 1, 5).
  const glm::vec3 toLook = glm::normalize(glm::vec3(10, 1, 5) - p);
  EXPECT_GT(glm::dot(cam->transform().forward(), toLook), 0.999f);
}

}  // namespace
