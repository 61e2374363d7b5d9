/*
 * Runs sixty headless-style frames and expects one second of game time.
 */
#include <gtest/gtest.h>

#include "support/test_context.h"

TEST(EngineSmoke, RunsFrames) {
  fw::testing::TestContext ctx;
  ctx.Frames(60);
  EXPECT_EQ(ctx.time().frameCount, 60u);
  EXPECT_NEAR(ctx.time().time, 1.0, 1e-6);
}
