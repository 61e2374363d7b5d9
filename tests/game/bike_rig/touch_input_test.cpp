// The drag surface and the screen buttons of the rig.
#include <gtest/gtest.h>

#include "engine/ui/pointer_event_data.h"
#include "game/bike_rig/mobile_button_handler.h"
#include "game/bike_rig/touch_input.h"
#include "support/test_context.h"

namespace {

TEST(TouchInput, DragPicksASideOutsideTheDeadZoneAndFollowsTheDragSpeedUpToTheCap) {
  struct Case {
    float dx;
    int events;
    int left, right;
    float sensitivity;  // after `events` drags of dx at 60 frames per second
  };
  // One event moves the sensitivity 1/6 of the way (10 / 60); many settle on the target.
  const Case cases[] = {
      {0.05f, 1, 0, 0, 0.05f * 0.1f / 6.0f},  // inside the dead zone: sensitivity only
      {80.0f, 1, 0, 1, 5.0f / 6.0f},          // 80 × 0.1 = 8, capped at 5
      {80.0f, 200, 0, 1, 5.0f},
      {-30.0f, 200, -1, 0, 3.0f},
      {0.1f, 1, 0, 0, 0.01f / 6.0f},  // exactly minX is still inside
  };
  for (const Case& c : cases) {
    fw::testing::TestContext ctx;
    ctx.Frame();
    auto* touch = ctx.SpawnWith<TouchInput>("drag");
    for (int i = 0; i < c.events; ++i) touch->Drag(c.dx);
    EXPECT_EQ(touch->left, c.left) << "dx " << c.dx;
    EXPECT_EQ(touch->right, c.right) << "dx " << c.dx;
    EXPECT_NEAR(touch->steerSensitivity, c.sensitivity, 1e-4f) << "dx " << c.dx << " x" << c.events;
    EXPECT_FLOAT_EQ(touch->leanSensitivity(), touch->steerSensitivity * 0.25f);
  }
}

TEST(TouchInput, ASmallDragKeepsTheSideAndLiftingTheFingerStopsSteeringButNotPedalling) {
  fw::testing::TestContext ctx;
  ctx.Frame();
  auto* touch = ctx.SpawnWith<TouchInput>("drag");
  touch->forward = 1;
  touch->Sprint();
  fw::ui::PointerEventData e;
  touch->OnPointerDown(e);
  touch->Drag(-40);
  touch->Drag(0.05f);
  EXPECT_EQ(touch->left, -1) << "a resting finger keeps turning the way it went";
  touch->backward = -1;
  touch->OnPointerUp(e);
  EXPECT_EQ(touch->left, 0);
  EXPECT_EQ(touch->right, 0);
  EXPECT_EQ(touch->backward, 0);
  EXPECT_EQ(touch->steerSensitivity, 0);
  EXPECT_EQ(touch->forward, 1);
  EXPECT_EQ(touch->sprint, 1);
  EXPECT_TRUE(ctx.log().Contains("Pointer Down"));
  EXPECT_TRUE(ctx.log().Contains("Left: -1, Right: 0, Steer Sensitivity:"));
}

TEST(MobileButtonHandler, ReportsItsDirectionWhileHeld) {
  fw::testing::TestContext ctx;
  auto* b = ctx.SpawnWith<MobileButtonHandler>("left");
  b->direction = -1;
  fw::ui::PointerEventData e;
  b->OnPointerDown(e);
  EXPECT_EQ(b->buttonPressed, -1);
  b->OnPointerUp(e);
  EXPECT_EQ(b->buttonPressed, 0);
}

}  // namespace
