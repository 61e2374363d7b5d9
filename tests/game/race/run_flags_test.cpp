// The game's flags that outlive scene loads start each engine at their launch values, so one
// simulated race or test never carries into the next.
#include <gtest/gtest.h>

#include "game/ads/full_screen_watch.h"
#include "game/ads/generic_interstitial.h"
#include "game/race/game_manager.h"
#include "game/race/level_session_manager.h"
#include "support/test_context.h"

TEST(RunFlags, ANewEngineStartsFromTheFlagsOfALaunch) {
  // What the end of a run with a watched reward, an unlock and a closed interstitial leaves.
  LevelSessionManager::hasLevelStarted = true;
  GameManager::rewardedWatched = true;
  GameManager::SetShowunlockdata(true);
  GenericInterstitial::InterstitialTimerAdShouldShow = false;
  FullScreenWatch::onScreenProbe = [] { return true; };
  FullScreenWatch::graceSeconds = 0.5;
  FullScreenWatch::boundSeconds = 1;

  fw::testing::TestContext ctx;
  EXPECT_FALSE(LevelSessionManager::hasLevelStarted);
  EXPECT_FALSE(GameManager::rewardedWatched);
  EXPECT_FALSE(GameManager::showunlockdata());
  EXPECT_TRUE(GenericInterstitial::InterstitialTimerAdShouldShow);
  EXPECT_FALSE(FullScreenWatch::onScreenProbe);
  EXPECT_EQ(FullScreenWatch::graceSeconds, FullScreenWatch::DefaultGraceSeconds);
  EXPECT_EQ(FullScreenWatch::boundSeconds, FullScreenWatch::DefaultBoundSeconds);
}
