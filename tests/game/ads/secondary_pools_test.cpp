/*
 * Drives the secondary ad network's pools in a simulated world. A test asks the manager behind
 * w.applovin() for an ad and then reads what reached the network from w.secondary: its loads,
 * shows and visibleBanners. The test can also play the network's part, as Answer and Hidden feed a
 * load result or a close back to the manager. Delays are passed by running the world's frames, and
 * retry gaps are measured on the engine's clock.
 */
#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "game/ads/secondary/app_open_ad.h"
#include "game/ads/secondary/bannerr_ad.h"
#include "game/ads/secondary/interstitial_ad.h"
#include "game/ads/secondary/m_rec_banner_ad.h"

using adtest::AdsWorld;
using adtest::WorldOptions;


TEST(SecondaryPoolsTest, AutomaticInterstitialLoadsRetryOnTheNextUnitAfter8_16_32Seconds) {
  AdsWorld w;
  // With no automatic answer a load stays open until the loop fails it. Clearing loads drops
  // earlier requests, so entry 0 is the one made below.
  w.secondary->autoAnswer = std::nullopt;
  w.secondary->loads.clear();
  std::vector<double> times;
  w.applovin().LoadInterstitialAd(-1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ASSERT_TRUE(w.FramesUntil([&] { return w.secondary->loads.size() > static_cast<size_t>(attempt); }, 70 * 60, 0)) << attempt;
    times.push_back(w.ctx.engine().time().time);
    // The pair is copied, because failing this load leads to another entry in loads, and a
    // reference into the container might not survive that.
    auto [f, id] = w.secondary->loads.back();
    w.secondary->Answer(f, id, false);
  }
  std::vector<std::string> ids;
  for (auto& [f, id] : w.secondary->loads) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"aaaaaaaaaaaaaaa1", "aaaaaaaaaaaaaaa2", "aaaaaaaaaaaaaaa1", "aaaaaaaaaaaaaaa2"}));
  const double expected[] = {8, 16, 32};
  // Four load times give three gaps. The delay doubles with each failure and keeps growing across
  // the units instead of starting again at 8 for the second one.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(times[i + 1] - times[i], expected[i], 0.1) << i;
  EXPECT_TRUE(w.ctx.log().Contains("Applovin - Load failed: NoFill\nRetrying in 8s..."));
}

TEST(SecondaryPoolsTest, AfterACloseInAutomaticModeTheNextUnitIsLoaded) {
  AdsWorld w;
  w.applovin().LoadInterstitialAd(-1);
  ASSERT_TRUE(w.applovin().IsInterstitialAvailable(-1));
  w.applovin().DisplayInterstitialAd(-1, true);
  ASSERT_EQ(w.secondary->shows.size(), 1u);
  EXPECT_EQ(w.secondary->shows[0].second, "aaaaaaaaaaaaaaa1");
  w.secondary->Hidden(AdFormat::Interstitial, "aaaaaaaaaaaaaaa1");
  // No load was asked for here: the close itself made the manager request the next unit.
  EXPECT_EQ(w.secondary->loads.back().second, "aaaaaaaaaaaaaaa2");
  EXPECT_FALSE(w.applovin().InterstitialAdActive);
}

TEST(SecondaryPoolsTest, ARewardedRequestThatCannotBeServedRaisesNotAvailableOnly) {
  AdsWorld w;
  int notAvailable = 0, callbacks = 0;
  w.applovin()._onAdNotAvailable.AddListener(fw::Ref<fw::Object>(&w.applovin()), [&] { ++notAvailable; });
  // All four callbacks share one counter, so a zero shows that none of them ran.
  w.applovin().DisplayRewardedAd(-1, -1, true, [&] { ++callbacks; }, [&] { ++callbacks; }, [&] { ++callbacks; }, [&] { ++callbacks; });
  EXPECT_EQ(notAvailable, 1);
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(w.secondary->shows.empty());
}

TEST(SecondaryPoolsTest, BannersShowOnLoadOnlyWhileAdvertisingIsOnAndMediumRectanglesNever) {
  for (bool allAds : {true, false}) {
    SCOPED_TRACE(allAds);
    AdsWorld w(WorldOptions{{{"AllAds", allAds ? "true" : "false"}}});
    int bannerLoaded = 0, mrecLoaded = 0;
    w.applovin().LoadBannerAd(0, [&] { ++bannerLoaded; });
    w.applovin().LoadMrecBannerAd(0, [&] { ++mrecLoaded; });
    EXPECT_TRUE(w.applovin().IsBannerAvailable(0));
    EXPECT_TRUE(w.applovin().IsMrecAvailable(0));
    // Both formats load in either pass. With AllAds false the banner is available but neither
    // visible nor reported to its callback; the medium rectangle stays hidden even when its
    // callback runs.
    EXPECT_EQ(w.secondary->visibleBanners.count({static_cast<int>(AdFormat::Banner), "ddddddddddddddd1"}), allAds ? 1u : 0u);
    EXPECT_EQ(w.secondary->visibleBanners.count({static_cast<int>(AdFormat::MRec), "eeeeeeeeeeeeeee1"}), 0u);
    EXPECT_EQ(bannerLoaded, allAds ? 1 : 0);
    EXPECT_EQ(mrecLoaded, allAds ? 1 : 0);
  }
}

TEST(SecondaryPoolsTest, RequestsWhileOfflineAreQueuedAndRunOncePerDelayWhenBack) {
  WorldOptions o;
  o.online = false;
  AdsWorld w(o);
  w.applovin().LoadRewardedAd(0);
  w.applovin().LoadInterstitialAd(1);
  EXPECT_EQ(w.applovin()._adLoadRequests.size(), 2u);
  w.SetOnline(true);
  // An empty queue alone could mean dropped requests, so the loads must have reached the network
  // too.
  ASSERT_TRUE(w.FramesUntil([&] { return w.applovin()._adLoadRequests.empty() && w.secondary->loads.size() >= 2; }, 3000));
}

TEST(SecondaryPoolsTest, NoAppOpenOnReturnWhileAnotherAdIsUpOrJustAfterOne) {
  WorldOptions o;
  o.appOpenMain = "APPLOVIN";
  o.appOpenFallback = "ADMOB";
  AdsWorld w(o);
  AppOpenAd* pool = w.applovin()._appOpenAd.Get();
  // An ad is loaded first, so the empty shows below are due to the flags and not to an empty pool.
  pool->LoadAppOpenAd(0, true, true);
  w.applovin().InterstitialAdActive = true;
  pool->OnApplicationPause(false);
  EXPECT_TRUE(w.secondary->shows.empty());
  w.applovin().InterstitialAdActive = false;
  w.applovin()._alreadyShowedAd = true;
  pool->OnApplicationPause(false);
  EXPECT_TRUE(w.secondary->shows.empty());
  w.applovin()._alreadyShowedAd = false;
  pool->OnApplicationPause(false);
  EXPECT_EQ(w.secondary->shows.size(), 1u);
  w.secondary->Hidden(AdFormat::AppOpen, "ccccccccccccccc1");
  EXPECT_TRUE(w.applovin()._alreadyShowedAd);
  // Closing the ad sets the flag, and it clears itself within 0.6 seconds.
  w.ctx.Seconds(0.6);
  EXPECT_FALSE(w.applovin()._alreadyShowedAd);
}
