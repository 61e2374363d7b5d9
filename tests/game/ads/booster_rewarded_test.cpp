#include <gtest/gtest.h>

#include <algorithm>

#include "ads_test_world.h"
#include "engine/core/game_object.h"
#include "game/race/boosters_manager.h"

using adtest::AdsWorld;

// The sprint booster asks the facade for its rewarded ad; only the ad's reward grants it. No race
// controller here, so the events carry level 0.
TEST(BoosterRewardedTest, ThePressAsksTheFacadeAndOnlyARewardGrantsTheBooster) {
  struct Case {
    const char* name;
    std::vector<std::string> events;  // of the primary rewarded ad
    bool granted;
    const char* resultEvent;
  };
  const Case cases[] = {
      {"watched to the reward", {"open", "impression", "reward", "close"}, true, "level_0_boost_rvd_received"},
      {"closed before the reward", {"open", "impression", "close"}, false, "level_0_boost_rvd_showed"},
      {"failed to show", {"fail"}, false, "level_0_boost_rvd_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld w;
    w.admob().LoadRewardedAd(-1);
    auto* boosters = w.ctx.SpawnWith<BoostersManager>("Boosters");
    fw::GameObject* button = w.ctx.Spawn("Sprint Booster");
    fw::GameObject* lines = w.ctx.Spawn("Boost Lines");
    lines->SetActive(false);
    boosters->sprintBoosterBtn = button;
    boosters->sprintBoosterLineVfx = lines;
    w.TakeEvents();

    boosters->SprintBooster();
    auto ad = w.primary->LastShown();
    ASSERT_TRUE(ad) << "no rewarded ad was asked of the network";
    for (const auto& e : c.events) {
      if (e == "open") ad->Open();
      if (e == "impression") ad->Impression();
      if (e == "reward") ad->Reward();
      if (e == "close") ad->Close();
      if (e == "fail") ad->Fail();
      w.ctx.Frames(2);
    }
    auto events = w.TakeEvents();
    auto has = [&](const std::string& name) { return std::find(events.begin(), events.end(), name) != events.end(); };
    EXPECT_TRUE(has("level_0_boost_rvd_click"));
    EXPECT_TRUE(has(c.resultEvent));
    EXPECT_EQ(has("level_0_boost_rvd_received"), c.granted);
    EXPECT_EQ(button->activeSelf(), !c.granted);
    EXPECT_EQ(lines->activeSelf(), c.granted);
    // The booster's reward is not one that skips the next win interstitial.
    EXPECT_FALSE(GameManager::rewardedWatched);
  }
}
