/*
 * Checks which of two ad networks AdsManager asks for an ad, which analytics names it sends and
 * which callbacks it runs. A typical test builds a fresh AdsWorld, loads ads through the network
 * managers, steps two frames so that the load can finish, and calls TakeEvents to drop the events
 * sent so far. After the request it plays the network's part, for example with Fail on the
 * primary's ad or Displayed and Hidden on the secondary, and compares events, callbacks and
 * decision records.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ads_test_world.h"

using adtest::AdsWorld;
using adtest::WorldOptions;

namespace {

bool Has(const std::vector<std::string>& events, const std::string& name) {
  return std::find(events.begin(), events.end(), name) != events.end();
}

void LoadPrimaryInterstitial(AdsWorld& w) { w.admob().LoadInterstitialAd(-1); }
void LoadSecondaryInterstitial(AdsWorld& w) { w.applovin().LoadInterstitialAd(-1); }

}  // namespace

// Which network serves an interstitial, by what each network has loaded.
TEST(AdsManagerTest, InterstitialGoesToTheMainNetworkElseTheFallbackElseNowhere) {
  struct Case {
    bool mainLoaded, fallbackLoaded;
    const char* expectedKey;  // nullptr: nothing shown
    bool expectPrimaryShow, expectSecondaryShow;
  };
  // The main network wins whenever it has an ad: with both loaded, the secondary's list of shows
  // must stay empty. In the third row only the fallback is loaded, so its key is expected and the
  // primary must have shown nothing.
  const Case cases[] = {
      {true, true, "main_interstitial", true, false},
      {true, false, "main_interstitial", true, false},
      {false, true, "fallback_interstitial", false, true},
      {false, false, nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "main " << c.mainLoaded << " fallback " << c.fallbackLoaded);
    // Built anew for each row, so an ad loaded or shown in one case cannot decide the next.
    AdsWorld w;
    if (c.mainLoaded) LoadPrimaryInterstitial(w);
    if (c.fallbackLoaded) LoadSecondaryInterstitial(w);
    w.ctx.Frames(2);
    w.TakeEvents();
    int closed = 0;
    w.ads().ShowInterstitial(-1, true, {}, [&] { ++closed; });
    auto events = w.TakeEvents();
    EXPECT_TRUE(Has(events, "interstitial_call"));
    EXPECT_TRUE(Has(events, "online_interstitial_call"));
    if (c.expectedKey) EXPECT_TRUE(Has(events, c.expectedKey));
    else EXPECT_TRUE(Has(events, "fallback_interstitial_not_available"));
    EXPECT_EQ(w.primary->LastShown() != nullptr, c.expectPrimaryShow);
    EXPECT_EQ(!w.secondary->shows.empty(), c.expectSecondaryShow);
    // No test step closes the ad, so a count above zero would mean that the request itself ran the
    // close callback. The last row shows that a miss does not run it either.
    EXPECT_EQ(closed, 0);
  }
}

TEST(AdsManagerTest, AFailedShowOnTheMainNetworkIsRetriedOnTheFallback) {
  AdsWorld w;
  LoadPrimaryInterstitial(w);
  LoadSecondaryInterstitial(w);
  w.ctx.Frames(2);
  w.TakeEvents();
  int viewFails = 0, closes = 0;
  // The fourth argument is the close callback and the fifth the one for a failed showing. One
  // request can run both: the primary's failure is reported at once, and the fallback's ad still
  // reports its close.
  w.ads().ShowInterstitial(-1, true, {}, [&] { ++closes; }, [&] { ++viewFails; });
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  ad->Fail();
  w.ctx.Frames(2);
  auto events = w.TakeEvents();
  // The caller's failure and the fallback attempt come before the main key's suffixed event.
  std::vector<std::string> expected{"interstitial_call", "online_interstitial_call", "main_interstitial", "viewfail_fallback",
                                    "main_interstitial_failed"};
  // Compares the whole list instead of using Has, because the order and the absence of other
  // events are part of the rule.
  EXPECT_EQ(events, expected);
  EXPECT_EQ(viewFails, 1);
  ASSERT_EQ(w.secondary->shows.size(), 1u);
  // Each entry in shows is a pair. Its second half is handed back to the scripted SDK so that the
  // outcome belongs to the ad that was really requested.
  w.secondary->Displayed(AdFormat::Interstitial, w.secondary->shows[0].second);
  w.secondary->Hidden(AdFormat::Interstitial, w.secondary->shows[0].second);
  events = w.TakeEvents();
  EXPECT_TRUE(Has(events, "viewfail_fallback_showed"));
  EXPECT_TRUE(Has(events, "viewfail_fallback_close"));
  EXPECT_EQ(closes, 1);
}

// The decision record tells a failed showing from one nobody answered: a failure on the main
// network stays open for the fallback's try; a failure on the last try is the outcome.
TEST(AdsManagerTest, AFailedShowOnTheLastTryFinishesTheDecisionAsFailed) {
  AdsWorld w;
  LoadPrimaryInterstitial(w);
  LoadSecondaryInterstitial(w);
  w.ctx.Frames(2);
  w.ads().ShowInterstitial(-1, true);
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  ad->Fail();
  w.ctx.Frames(2);
  EXPECT_TRUE(AdDecisionLog::Get().recent().empty()) << "finished before the fallback had its try";
  ASSERT_EQ(w.secondary->shows.size(), 1u);
  w.secondary->DisplayFailed(AdFormat::Interstitial, w.secondary->shows[0].second);
  w.ctx.Frames(2);
  // Two networks were tried, but they belong to one request and therefore share one record.
  ASSERT_EQ(AdDecisionLog::Get().recent().size(), 1u);
  const AdDecisionRecord& r = AdDecisionLog::Get().recent().back();
  EXPECT_EQ(r.outcome, "failed");
  EXPECT_EQ(r.reason, "APPLOVIN failed to show the ad");
}

TEST(AdsManagerTest, RewardedMissesAreCountedInARowAndAFoundAdResetsTheCount) {
  AdsWorld w;
  w.TakeEvents();
  for (int i = 1; i <= 3; ++i) {
    // The sixth argument is the reward callback, which must stay silent on a miss. The loop
    // variable matches the running count, so the third request expects RVD_AdNotAvailable3.
    w.ads().ShowRewarded(-1, true, {}, {}, {}, [] { ADD_FAILURE() << "no reward without an ad"; });
    auto events = w.TakeEvents();
    EXPECT_TRUE(Has(events, "RVD_AdNotAvailable" + std::to_string(i))) << i;
    EXPECT_TRUE(Has(events, "rewarded_not_available"));
    EXPECT_TRUE(Has(events, "fallback_rewarded_not_available"));
  }
  EXPECT_EQ(w.ads().AdNotAvailable, 3);
  w.admob().LoadRewardedAd(-1);
  w.ctx.Frames(2);
  w.TakeEvents();
  w.ads().ShowRewarded(-1, true);
  auto events = w.TakeEvents();
  EXPECT_EQ(w.ads().AdNotAvailable, 0);
  EXPECT_TRUE(Has(events, "rewarded_available"));
  // rfind with position 0 is a prefix test, so a miss event with any number at its end would be
  // caught.
  EXPECT_FALSE(std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.rfind("RVD_AdNotAvailable", 0) == 0; }));
  // The main network gets no key, so none of its suffixed events exist.
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  ad->Impression();
  ad->Close();
  w.ctx.Frames(2);
  events = w.TakeEvents();
  EXPECT_FALSE(std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.find("_showed") != std::string::npos; }));
}

TEST(AdsManagerTest, WithAllAdsOffRequestsLogNothingAndRunNoCallback) {
  AdsWorld w(WorldOptions{{{"AllAds", "false"}}});
  w.admob().LoadRewardedAd(-1);
  w.ctx.Frames(2);
  w.TakeEvents();
  bool ran = false;
  w.ads().ShowRewarded(-1, true, [&] { ran = true; }, {}, {}, [&] { ran = true; });
  w.ads().ShowInterstitial(-1, true, [&] { ran = true; });
  w.ctx.Frames(3);
  EXPECT_TRUE(w.TakeEvents().empty());
  EXPECT_FALSE(ran);
  // Analytics stays silent, but the decision log still gets one record for each of the two
  // requests.
  ASSERT_EQ(AdDecisionLog::Get().recent().size(), 2u);
  EXPECT_EQ(AdDecisionLog::Get().recent()[0].reason, "advertising is switched off (AllAds)");
}

TEST(AdsManagerTest, TheUniqueClickEventIsLoggedOncePerThreeSecondsOfGameTime) {
  AdsWorld w;
  w.TakeEvents();
  auto count = [](const std::vector<std::string>& e, const char* n) { return std::count(e.begin(), e.end(), std::string(n)); };
  w.ads().ShowRewarded(-1, true);
  // The requests fall at about 0, 2 and 3.6 seconds. The second is inside the three-second window.
  // The third is only 1.6 seconds after the second but 3.6 after the first, so the window runs
  // from the last logged unique click, not from the last click.
  w.ctx.Seconds(2);
  w.ads().ShowRewarded(-1, true);
  auto events = w.TakeEvents();
  EXPECT_EQ(count(events, "Game_RVD_Online_Click"), 2);
  EXPECT_EQ(count(events, "Game_RVD_Online_Unq_Click"), 1);
  w.ctx.Seconds(1.6);
  w.ads().ShowRewarded(-1, true);
  events = w.TakeEvents();
  EXPECT_EQ(count(events, "Game_RVD_Online_Unq_Click"), 1);
}

TEST(AdsManagerTest, UnknownNetworkValuesSelectNothingAndSayWhy) {
  WorldOptions o;
  AdsWorld w(o);
  w.ads().Interstitial_Type.Main_Ad = static_cast<AD_TYPE>(7);
  w.ads().Interstitial_Type.Fallback_Ad = static_cast<AD_TYPE>(9);
  // With a primary ad loaded, an empty LastShown below must come from the unknown network values
  // and not from a missing ad.
  LoadPrimaryInterstitial(w);
  w.ctx.Frames(2);
  w.TakeEvents();
  w.ads().ShowInterstitial(-1, true);
  auto events = w.TakeEvents();
  // The world is online, yet the offline name is expected when neither value selects a network. In
  // the table test above, known networks with nothing loaded still give the online name.
  EXPECT_TRUE(Has(events, "offline_interstitial_call"));
  EXPECT_EQ(w.primary->LastShown(), nullptr);
  EXPECT_FALSE(w.ads().Check_Any_Interstitial_Available());
}

TEST(AdsManagerTest, NoAppOpenWhileAFullScreenAdIsOnScreen) {
  AdsWorld w;
  w.admob().LoadAppOpenAd(-1, true);
  w.admob().InterstitialAdActive = true;
  w.ads().Show_AppOpen();
  EXPECT_EQ(w.primary->LastShown(), nullptr);
  // No load and no frame come between the two calls, so the second one also shows that the refused
  // call did not use up the ad.
  w.admob().InterstitialAdActive = false;
  w.ads().Show_AppOpen();
  ASSERT_NE(w.primary->LastShown(), nullptr);
  EXPECT_EQ(w.primary->LastShown()->format(), AdFormat::AppOpen);
}
