/*
 * Checks which pulses Haptics::Vibrate produces and where they go. Haptics is used through static
 * calls, so each test installs a recorder that copies pulses into a vector and has to remove it
 * before that vector dies. The fixture tests run headless, where pulses end in the log; the last
 * test lets SDL start and accepts a controller if there is one.
 */
#include "engine/device/haptics.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_context.h"

namespace {

class HapticsTest : public ::testing::Test {
 protected:
  HapticsTest() {
    fw::Haptics::SetRecorder([this](const fw::HapticPulse& p) { pulses.push_back(p); });
  }
  // The recorder captures this and is held statically, so leaving it installed would let a later
  // pulse write into a destroyed fixture.
  ~HapticsTest() override { fw::Haptics::SetRecorder({}); }

  fw::testing::TestContext ctx;  // headless: SDL is never touched
  std::vector<fw::HapticPulse> pulses;
};

TEST_F(HapticsTest, HeadlessPulsesGoToTheLog) {
  fw::Haptics::Vibrate(40);
  fw::Haptics::Vibrate(15, 100);
  ASSERT_EQ(pulses.size(), 2u);
  EXPECT_EQ(pulses[0].milliseconds, 40);
  EXPECT_EQ(pulses[0].amplitude, 255);  // -1 means the strongest
  EXPECT_EQ(pulses[0].output, fw::HapticPulse::Output::Log);
  EXPECT_EQ(pulses[1].amplitude, 100);
  EXPECT_TRUE(ctx.log().Contains("Vibrate 40 ms"));
}

TEST_F(HapticsTest, LengthsAndAmplitudesAreKeptInRange) {
  // Zero and negative lengths are dropped without a pulse, not raised to a minimum.
  fw::Haptics::Vibrate(0);
  fw::Haptics::Vibrate(-5);
  EXPECT_TRUE(pulses.empty());
  // Both values are clamped: 3600000 ms becomes 10000 and amplitude 999 becomes 255. Amplitude 0
  // in the next call is raised to 1, so it still yields a pulse.
  fw::Haptics::Vibrate(3'600'000, 999);
  fw::Haptics::Vibrate(10, 0);
  ASSERT_EQ(pulses.size(), 2u);
  EXPECT_EQ(pulses[0].milliseconds, 10000);
  EXPECT_EQ(pulses[0].amplitude, 255);
  EXPECT_EQ(pulses[1].amplitude, 1);
}

}  // namespace

namespace {

TEST(HapticsDesktop, WithoutControllerOrDisplayFallsBackToTheLog) {
  fw::EngineSettings settings = fw::testing::TestContext::Defaults();
  settings.headless = false;  // Vibrate now starts SDL's controller subsystem, without video
  fw::testing::TestContext ctx(settings);
  std::vector<fw::HapticPulse> pulses;
  fw::Haptics::SetRecorder([&](const fw::HapticPulse& p) { pulses.push_back(p); });
  fw::Haptics::Vibrate(25);
  // The second call shows that a missing controller does not stop later pulses from being
  // reported.
  fw::Haptics::Vibrate(25);
  // The recorder refers to the local vector, so it is removed before the test returns.
  fw::Haptics::SetRecorder({});
  fw::Haptics::Shutdown();

  ASSERT_EQ(pulses.size(), 2u);
  // A test machine normally has no controller; if one is plugged in it may rumble instead.
  for (const auto& p : pulses) {
    if (p.output == fw::HapticPulse::Output::Log) {
      EXPECT_TRUE(ctx.log().Contains("Vibrate 25 ms"));
    }
  }
}

}  // namespace
