#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/math/smoothing.h"

namespace fw {
namespace {

TEST(SmoothDamp, ArrivesWithoutOvershootInAboutTheSmoothingTime) {
  struct Case {
    float from, to, smoothTime;
  };
  for (Case c : {Case{0, 10, 0.3f}, Case{5, -5, 1.0f}, Case{100, 100.5f, 0.05f}}) {
    float x = c.from, vel = 0;
    float farthest = 0;
    for (int i = 0; i < 60 * 4 * c.smoothTime + 60; ++i) {
      x = SmoothDamp(x, c.to, vel, c.smoothTime, 1e9f, 1.0f / 60);
      farthest = std::max(farthest, (x - c.to) * (c.to > c.from ? 1.0f : -1.0f));
    }
    EXPECT_NEAR(x, c.to, 1e-3f * std::abs(c.to - c.from)) << c.from << " -> " << c.to;
    EXPECT_LE(farthest, 0.0f) << "went past the target";
  }
  // After one smoothing time a critically damped spring has covered most but not all the way.
  float x = 0, vel = 0;
  for (int i = 0; i < 30; ++i) x = SmoothDamp(x, 1, vel, 0.5f, 1e9f, 1.0f / 60);
  EXPECT_GT(x, 0.5f);
  EXPECT_LT(x, 0.95f);
}

TEST(SmoothDamp, MaxSpeedCapsTheStepAndZeroTimeStepChangesNothing) {
  float vel = 0;
  float x = 0;
  for (int i = 0; i < 10; ++i) x = SmoothDamp(x, 1000, vel, 0.1f, 2.0f, 0.1f);
  EXPECT_LE(x, 2.0f + 1e-3f) << "two units per second for one second";
  EXPECT_EQ(SmoothDamp(3.0f, 9.0f, vel, 0.1f, 10.0f, 0.0f), 3.0f);

  glm::vec3 v(0), p(0);
  for (int i = 0; i < 10; ++i) p = SmoothDamp(p, glm::vec3(300, 400, 0), v, 0.1f, 5.0f, 0.1f);
  EXPECT_LE(glm::length(p), 5.0f + 1e-3f);
  EXPECT_NEAR(p.x / p.y, 0.75f, 1e-4f) << "the vector form moves along the line to the target";
  glm::vec3 q(0), qv(0);
  for (int i = 0; i < 600; ++i) q = SmoothDamp(q, glm::vec3(1, -2, 3), qv, 0.2f);
  EXPECT_NEAR(glm::length(q - glm::vec3(1, -2, 3)), 0.0f, 1e-4f);
}

TEST(SmoothDampAngle, TakesTheShortWayRound) {
  struct Case {
    float current, target, delta;
  };
  for (Case c : {Case{350, 10, 20}, Case{10, 350, -20}, Case{0, 180, 180}, Case{0, -180, 180}, Case{720, 5, 5}})
    EXPECT_NEAR(DeltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << " -> " << c.target;
  EXPECT_NEAR(WrapAngle180(270), -90.0f, 1e-4f);
  float a = 350, vel = 0;
  for (int i = 0; i < 300; ++i) a = SmoothDampAngle(a, 10, vel, 0.2f);
  EXPECT_NEAR(a, 370.0f, 1e-2f);
}

TEST(PerlinNoise, SmoothWithinZeroToOneAndNotFlat) {
  float lo = 1, hi = 0, biggestStep = 0;
  for (int i = 0; i < 2000; ++i) {
    float x = i * 0.01f, y = 3.7f + i * 0.003f;
    float n = PerlinNoise(x, y);
    lo = std::min(lo, n);
    hi = std::max(hi, n);
    biggestStep = std::max(biggestStep, std::abs(PerlinNoise(x + 0.001f, y) - n));
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_GT(hi - lo, 0.4f) << "it varies";
  EXPECT_LT(biggestStep, 0.01f) << "no jumps";
  EXPECT_FLOAT_EQ(PerlinNoise(3, 7), 0.5f);
  EXPECT_FLOAT_EQ(PerlinNoise(1.25f, 0.5f), PerlinNoise(1.25f + 256, 0.5f));
}

}  // namespace
}  // namespace fw
