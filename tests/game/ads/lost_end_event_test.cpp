#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "game/ads/full_screen_watch.h"
#include "game/ads/primary/app_opened_ad.h"
#include "game/ads/secondary/app_open_ad.h"

using adtest::AdsWorld;

namespace {

// What the test puts "on screen", in place of the overlay. Install it once the world is built:
// a new engine starts the watch without a probe.
struct ScreenProbe {
  ScreenProbe() {
    FullScreenWatch::onScreenProbe = [this] { return onScreen; };
  }
  ~ScreenProbe() { FullScreenWatch::onScreenProbe = {}; }
  bool onScreen = false;
};

void RunSeconds(AdsWorld& w, double seconds) { w.ctx.Frames(static_cast<int>(seconds * 60.0) + 1); }

}  // namespace

// A network that loses the end of a showing must not keep its "ad on screen" flag set for good:
// app-open ads would stay blocked and the pool would never load its next ad.
TEST(LostEndEventTest, APrimaryShowingWithoutItsEndEventEndsOnceTheScreenIsClear) {
  struct Case {
    const char* name;
    double secondsOnScreen;  // 0: the ad never came up
    double closeAfter;       // seconds after the screen cleared that a late close arrives; < 0: never
    int closes, fails;
    bool warned;
  };
  const Case cases[] = {
      {"close lost after a full watch", 5, -1, 1, 0, true},
      {"close delivered late, inside the grace", 5, 2.0, 1, 0, false},
      {"show never answered, nothing on screen", 0, -1, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld w;
    ScreenProbe screen;
    w.admob().LoadInterstitialAd(-1);
    size_t loadsBefore = w.primary->loads.size();
    int closes = 0, fails = 0;
    w.admob().DisplayInterstitialAd(-1, true, {}, [&] { ++closes; }, {}, [&] { ++fails; });
    auto ad = w.primary->LastShown();
    ASSERT_TRUE(ad);
    EXPECT_TRUE(w.admob().InterstitialAdActive);
    if (c.secondsOnScreen > 0) {
      ad->Open();
      screen.onScreen = true;
      RunSeconds(w, c.secondsOnScreen);
      EXPECT_TRUE(w.admob().InterstitialAdActive) << "ended while still on screen";
      screen.onScreen = false;
    }
    if (c.closeAfter >= 0) {
      RunSeconds(w, c.closeAfter);
      ad->Close();
    }
    RunSeconds(w, FullScreenWatch::graceSeconds + 0.5);
    ad->Close();  // a close arriving after all is not taken twice
    ad->Fail();
    w.ctx.Frames(3);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(fails, c.fails);
    EXPECT_FALSE(w.admob().InterstitialAdActive);
    EXPECT_TRUE(w.admob().CanShowAppOpenAd());
    EXPECT_GT(w.primary->loads.size(), loadsBefore) << "the pool did not load its next ad";
    EXPECT_EQ(w.ctx.log().Contains("never reported the end of the ad"), c.warned);
  }
}

TEST(LostEndEventTest, WhereTheScreenCannotBeSeenTheShowingEndsAfterTheBound) {
  AdsWorld w;
  FullScreenWatch::boundSeconds = 20;
  w.admob().LoadRewardedAd(-1);
  int closes = 0;
  w.admob().DisplayRewardedAd(-1, true, {}, [&] { ++closes; });
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  ad->Open();
  RunSeconds(w, 15);
  EXPECT_TRUE(w.admob().RewardedAdActive);
  RunSeconds(w, 6);
  EXPECT_FALSE(w.admob().RewardedAdActive);
  EXPECT_EQ(closes, 1);
}

TEST(LostEndEventTest, ASecondaryShowingWithoutItsHiddenEventEndsAndLoadsTheNextUnit) {
  AdsWorld w;
  ScreenProbe screen;
  w.applovin().LoadInterstitialAd(-1);
  ASSERT_TRUE(w.applovin().IsInterstitialAvailable(-1));
  int closes = 0, fails = 0;
  w.applovin().DisplayInterstitialAd(-1, true, [&] { ++closes; }, {}, [&] { ++fails; });
  ASSERT_EQ(w.secondary->shows.size(), 1u);
  w.secondary->Displayed(AdFormat::Interstitial, "aaaaaaaaaaaaaaa1");
  screen.onScreen = true;
  RunSeconds(w, 5);
  EXPECT_TRUE(w.applovin().InterstitialAdActive);
  screen.onScreen = false;
  RunSeconds(w, FullScreenWatch::graceSeconds + 0.5);
  EXPECT_FALSE(w.applovin().InterstitialAdActive);
  EXPECT_TRUE(w.applovin().CanShowAppOpenAd());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(fails, 0);
  EXPECT_EQ(w.secondary->loads.back().second, "aaaaaaaaaaaaaaa2");
  w.secondary->Hidden(AdFormat::Interstitial, "aaaaaaaaaaaaaaa1");  // late, not taken twice
  EXPECT_EQ(closes, 1);
}

// An app-open ad whose close is lost must not block the next app-open for the rest of the run.
TEST(LostEndEventTest, AnAppOpenWithoutItsCloseClearsTheAlreadyShownFlagOnBothNetworks) {
  {
    SCOPED_TRACE("primary");
    AdsWorld w;
    ScreenProbe screen;
    AppOpenedAd* pool = w.admob()._appOpenedAd.Get();
    pool->LoadAppOpenAd(0, false);
    int closes = 0;
    pool->ShowAppOpenAd(-1, {}, {}, {}, {}, [&] { ++closes; });
    auto ad = w.primary->LastShown();
    ASSERT_TRUE(ad);
    ad->Open();
    screen.onScreen = true;
    RunSeconds(w, 3);
    screen.onScreen = false;
    RunSeconds(w, FullScreenWatch::graceSeconds + 1.0);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(w.applovin()._alreadyShowedAd);
  }
  {
    SCOPED_TRACE("secondary");
    AdsWorld w;
    ScreenProbe screen;
    AppOpenAd* pool = w.applovin()._appOpenAd.Get();
    pool->LoadAppOpenAd(0, true, true);
    pool->ShowAppOpenAd({});
    ASSERT_EQ(w.secondary->shows.size(), 1u);
    w.secondary->Displayed(AdFormat::AppOpen, "ccccccccccccccc1");
    screen.onScreen = true;
    RunSeconds(w, 3);
    screen.onScreen = false;
    RunSeconds(w, FullScreenWatch::graceSeconds + 1.0);
    EXPECT_FALSE(w.applovin()._alreadyShowedAd);
    EXPECT_GT(w.secondary->loads.size(), 1u) << "the unit was not loaded again after its showing";
  }
}
