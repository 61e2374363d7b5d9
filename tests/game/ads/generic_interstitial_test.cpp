/*
 * Checks which interstitial placements of GenericInterstitial lead to a show request and which
 * gate stops the others. A test builds a world with remote text, sets the stored level or session,
 * loads an ad through Reload, calls a placement and counts the requests that reached the scripted
 * network. Log lines and AdDecisionLog records then tell a refused placement from one that was
 * passed over earlier. An ad must be loaded before a placement is expected to show, or a missing
 * show would say nothing about the gates.
 */
#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "engine/prefs/preference_store.h"

using adtest::AdsWorld;
using adtest::WorldOptions;

namespace {

// How many interstitials the primary network was asked to show so far.
int Shows(AdsWorld& w) {
  // A running total: closed ads stay in the list and still count. The format check leaves out
  // other ads the same SDK has shown.
  int n = 0;
  for (auto& ad : w.primary->ads)
    if (ad->shown && ad->format() == AdFormat::Interstitial) ++n;
  return n;
}

void Reload(AdsWorld& w) {
  w.admob().LoadInterstitialAd(-1);
  // Gives the load time to be reported before the placement is called.
  w.ctx.Frames(2);
}

}  // namespace

TEST(GenericInterstitialTest, ExclusionListsParseAsTheRemoteTextGivesThem) {
  struct Case {
    const char* text;
    std::vector<std::optional<int64_t>> expected;
  };
  // An entry that is not a whole number becomes nullopt but keeps its place, so "4,,6" has three
  // entries. Empty text gives one nullopt and not an empty list. Spaces around a number are
  // ignored, and "3.5" is rejected, not cut to 3.
  const Case cases[] = {
      {"", {std::nullopt}},
      {"5", {5}},
      {" 1, 2 ,3 ", {1, 2, 3}},
      {"4,,6", {4, std::nullopt, 6}},
      {"7,x,8", {7, std::nullopt, 8}},
      {"-2", {-2}},
      {"3.5", {std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(GenericInterstitial::ParseExclusionList(c.text), c.expected) << "\"" << c.text << "\"";
}

// Each placement's remote switch and exclusion list, against the level or launch number.
TEST(GenericInterstitialTest, EveryPlacementFollowsItsSwitchAndExclusionList) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> remote;
    int level, session;
    // A member pointer, so one loop can call whichever placement the row names.
    void (GenericInterstitial::*placement)();
    bool expectRequest;
  };
  // The win placement compares its list with the level just finished, which is Level - 1: with
  // Level at 6, "5" excludes and "6" does not. Pause and fail compare Level itself, so "3,6"
  // excludes 6. Home goes by the session number. Unreadable entries match nothing.
  const Case cases[] = {
      {"win level 5 excluded (Level is 6)", {{"LevelWinAdExclude", "5"}}, 6, 1, &GenericInterstitial::LevelWin_Interstitial, false},
      {"win list holding only 6", {{"LevelWinAdExclude", "6"}}, 6, 1, &GenericInterstitial::LevelWin_Interstitial, true},
      {"win switch off", {{"LevelWinAd", "false"}}, 6, 1, &GenericInterstitial::LevelWin_Interstitial, false},
      {"win garbled list excludes nothing", {{"LevelWinAdExclude", "x,,#"}}, 6, 1, &GenericInterstitial::LevelWin_Interstitial, true},
      {"home session 2 excluded", {{"HomeSettingsAdSessionExclude", "1,2,3"}}, 1, 2, &GenericInterstitial::Home_Interstitial, false},
      {"home fourth session", {{"HomeSettingsAdSessionExclude", "1,2,3"}}, 1, 4, &GenericInterstitial::Home_Interstitial, true},
      {"settings switch off", {{"HomeSettingsAd", "false"}}, 1, 4, &GenericInterstitial::Setting_Interstitial, false},
      {"shop back on", {}, 1, 1, &GenericInterstitial::ShopBack_Interstitial, true},
      {"shop back off", {{"ShopBackAd", "false"}}, 1, 1, &GenericInterstitial::ShopBack_Interstitial, false},
      {"pause level 6 excluded", {{"PausedAdLevelExclude", "3,6"}}, 6, 1, &GenericInterstitial::LevelPause_Interstitial, false},
      {"pause level 5", {{"PausedAdLevelExclude", "3,6"}}, 5, 1, &GenericInterstitial::LevelPause_Interstitial, true},
      {"fail level 2 excluded", {{"LeveFailAdExclude", "2"}}, 2, 1, &GenericInterstitial::LevelFail_Interstitial, false},
      {"fail level 3", {{"LeveFailAdExclude", "2"}}, 3, 1, &GenericInterstitial::LevelFail_Interstitial, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world per row keeps spacing and reward flags from one row out of the next.
    AdsWorld w(WorldOptions{c.remote});
    (void)w.ctx.engine().prefs().SetInt("Level", c.level);
    (void)w.ctx.engine().prefs().SetInt("Session", c.session);
    Reload(w);
    (w.gates().*c.placement)();
    EXPECT_EQ(Shows(w), c.expectRequest ? 1 : 0);
    // Ends the ad that was shown, so the record is read after the whole show and not in the middle
    // of it.
    if (c.expectRequest && w.primary->LastShown()) {
      w.primary->LastShown()->Close();
      w.ctx.Frames(2);
    }
    // Refused placements leave a record too, so the level and launch checks hold for every row.
    ASSERT_FALSE(AdDecisionLog::Get().recent().empty());
    const AdDecisionRecord& r = AdDecisionLog::Get().recent().back();
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.launch, c.session);
  }
}

TEST(GenericInterstitialTest, PauseExcludedLogsItsOwnLine) {
  AdsWorld w(WorldOptions{{{"PausedAdLevelExclude", "3,6"}}});
  (void)w.ctx.engine().prefs().SetInt("Level", 6);
  w.gates().LevelPause_Interstitial();
  EXPECT_TRUE(w.ctx.log().Contains("Pause Level Excluded"));
  // The exclusion line replaces the usual "by" line.
  EXPECT_FALSE(w.ctx.log().Contains("LevelPause_Interstitial by"));
}

TEST(GenericInterstitialTest, AfterACloseThePlacementsWaitTheRemoteSpacingInGameTime) {
  AdsWorld w(WorldOptions{{{"InterstitialTimer", "60"}, {"InterstitialTimerControl", "true"}}});
  Reload(w);
  w.gates().Home_Interstitial();
  ASSERT_EQ(Shows(w), 1);
  w.primary->LastShown()->Close();
  w.ctx.Frames(2);
  EXPECT_FALSE(GenericInterstitial::InterstitialTimerAdShouldShow);
  // A new ad is ready from here on, so a missing second show can only come from the spacing.
  Reload(w);
  w.ctx.Seconds(30);
  w.gates().Home_Interstitial();
  EXPECT_EQ(Shows(w), 1);
  EXPECT_EQ(w.ctx.log().Count("Home_Interstitial by"), 2u);  // the line is written even when spacing holds it back
  EXPECT_EQ(AdDecisionLog::Get().recent().back().reason, "spacing timer still running after the last interstitial closed");
  // Paused game time does not count.
  w.ctx.engine().time().timeScale = 0;
  // 30 s have counted so far. If paused time counted, the total would be 90 s and the next call
  // would show an ad.
  w.ctx.Seconds(60);
  w.gates().Home_Interstitial();
  EXPECT_EQ(Shows(w), 1);
  w.ctx.engine().time().timeScale = 1;
  // 30 + 31 = 61 s of running game time, just over the 60 s spacing. The ad loaded earlier is
  // still unused, so no reload is needed.
  w.ctx.Seconds(31);
  w.gates().Home_Interstitial();
  EXPECT_EQ(Shows(w), 2);
}

TEST(GenericInterstitialTest, WithoutSpacingEveryPassingPlacementAsks) {
  // With the control switch off, a close leaves the flag true, so three placements in a row each
  // get their ad.
  AdsWorld w(WorldOptions{{{"InterstitialTimerControl", "false"}}});
  for (int i = 1; i <= 3; ++i) {
    Reload(w);
    w.gates().Setting_Interstitial();
    ASSERT_EQ(Shows(w), i);
    w.primary->LastShown()->Close();
    w.ctx.Frames(2);
    EXPECT_TRUE(GenericInterstitial::InterstitialTimerAdShouldShow);
  }
}

TEST(GenericInterstitialTest, AnInterstitialThatNeverShowsStartsNoSpacing) {
  AdsWorld w;
  Reload(w);
  w.gates().Home_Interstitial();
  // The spacing starts from a close. A failed show has none, so the player does not wait for an ad
  // that was never seen.
  w.primary->LastShown()->Fail();
  w.ctx.Frames(3);
  EXPECT_TRUE(GenericInterstitial::InterstitialTimerAdShouldShow);
}

TEST(GenericInterstitialTest, AGrantedRewardSkipsTheNextShopOrWinPlacementOnce) {
  AdsWorld w;
  (void)w.ctx.engine().prefs().SetInt("Level", 9);
  Reload(w);
  // The first placement to pass its switch uses up the flag and shows nothing. The win placement
  // then finds it cleared and shows the ad that is still loaded.
  GameManager::rewardedWatched = true;
  w.gates().ShopBack_Interstitial();
  EXPECT_EQ(Shows(w), 0);
  EXPECT_FALSE(GameManager::rewardedWatched);
  // The reward skip comes before the "by" line is written, unlike the spacing check, which still
  // leaves that line.
  EXPECT_FALSE(w.ctx.log().Contains("ShopBack_Interstitial by"));
  w.gates().LevelWin_Interstitial();
  EXPECT_EQ(Shows(w), 1);
}

TEST(GenericInterstitialTest, ASwitchedOffShopKeepsTheRewardFlagForTheWin) {
  AdsWorld w(WorldOptions{{{"ShopBackAd", "false"}}});
  (void)w.ctx.engine().prefs().SetInt("Level", 9);
  Reload(w);
  GameManager::rewardedWatched = true;
  // The remote switch is checked before the reward flag, so a switched-off shop returns without
  // clearing it and the skip falls to the win placement.
  w.gates().ShopBack_Interstitial();
  EXPECT_TRUE(GameManager::rewardedWatched);
  w.gates().LevelWin_Interstitial();
  EXPECT_EQ(Shows(w), 0);
  EXPECT_FALSE(GameManager::rewardedWatched);
}

TEST(GenericInterstitialTest, ADecisionRecordNamesEveryGateOfTheWinPath) {
  AdsWorld w;
  (void)w.ctx.engine().prefs().SetInt("Level", 5);
  Reload(w);
  w.gates().LevelWin_Interstitial();
  w.primary->LastShown()->Open();
  // The outcome is filled in as the ad runs, so the record is read after the close has been
  // handled.
  w.primary->LastShown()->Close();
  w.ctx.Frames(2);
  ASSERT_FALSE(AdDecisionLog::Get().recent().empty());
  const AdDecisionRecord& r = AdDecisionLog::Get().recent().back();
  EXPECT_EQ(r.placement, "LevelWin_Interstitial");
  EXPECT_EQ(r.outcome, "closed");
  EXPECT_EQ(r.network, "ADMOB");
  std::vector<std::string> gates;
  for (auto& g : r.gates) gates.push_back(g.gate);
  std::vector<std::string> expected{"remote switch LevelWinAd", "exclusion list LevelWinAdExclude", "no reward just granted", "spacing since the last close",
                                    "remote AllAds", "main network ready (ADMOB)", "fallback network ready (APPLOVIN)",
                                    "interstitial loaded on main"};
  // Compares the whole list in order, so a gate that is added, removed, renamed or moved fails
  // here. The network names come from the world's default main and fallback.
  EXPECT_EQ(gates, expected);
}
