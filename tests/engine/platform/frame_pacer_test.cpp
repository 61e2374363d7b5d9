#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/frame_pacer.h"

namespace {

// The cap on a clock of our own: each frame works for a given time, then sleeps what the
// pacer says, oversleeping by a fixed amount as a real sleep does. What is checked is where
// frames end, never how long anything took on this machine.
std::vector<double> FrameEnds(const std::vector<double>& work, int fps, double oversleep) {
  fw::FramePacer pacer;
  double now = 100.0;
  std::vector<double> ends;
  for (double w : work) {
    now += w;
    double sleep = pacer.SleepFor(now, fps);
    EXPECT_GE(sleep, 0.0);
    now += sleep + (sleep > 0 ? oversleep : 0.0);
    ends.push_back(now);
  }
  return ends;
}

TEST(FramePacer, PacesToTheTargetRateWhenTheWorkFits) {
  struct Case {
    const char* what;
    std::vector<double> work;
    double oversleep;
    double meanMs;
  } cases[] = {
      {"light work", std::vector<double>(300, 0.004), 0, 1000.0 / 30},
      {"work near the period", std::vector<double>(300, 0.031), 0, 1000.0 / 30},
      {"a sleep that wakes late does not add up", std::vector<double>(300, 0.008), 0.0004, 1000.0 / 30},
      {"uneven work", [] {
         std::vector<double> w;
         for (int i = 0; i < 300; ++i) w.push_back(0.002 + 0.003 * (i % 7));
         return w;
       }(), 0.0002, 1000.0 / 30},
      {"work over the period: frames as long as the work", std::vector<double>(300, 0.050), 0, 50.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> ends = FrameEnds(c.work, 30, c.oversleep);
    double mean = (ends.back() - ends.front()) / static_cast<double>(ends.size() - 1) * 1000.0;
    EXPECT_NEAR(mean, c.meanMs, 0.01);
  }
}

TEST(FramePacer, ALateFrameStartsANewCountAndNoCapMeansNoSleep) {
  fw::FramePacer pacer;
  EXPECT_EQ(pacer.SleepFor(10.0, 30), 0.0);  // the first frame only sets the count going
  EXPECT_NEAR(pacer.SleepFor(10.010, 30), 1.0 / 30 - 0.010, 1e-9);
  // 100 ms late: no sleep, and no short frames after it to catch up.
  EXPECT_EQ(pacer.SleepFor(10.2, 30), 0.0);
  EXPECT_NEAR(pacer.SleepFor(10.21, 30), 1.0 / 30 - 0.010, 1e-9);
  // Unpaced (-1, as without a cap): no sleep, and the next capped frame counts afresh.
  EXPECT_EQ(pacer.SleepFor(10.25, -1), 0.0);
  EXPECT_EQ(pacer.SleepFor(10.26, 60), 0.0);
  EXPECT_NEAR(pacer.SleepFor(10.27, 60), 1.0 / 60 - 0.010, 1e-9);
}

}  // namespace
