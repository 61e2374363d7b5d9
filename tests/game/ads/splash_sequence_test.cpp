/*
 * Runs the splash wait as a routine in a simulated ads world and checks which of the primary
 * network's ads end up shown. Remote values and the stored session number are set before the
 * routine starts, because the expected ads depend on them.
 */
#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "engine/prefs/preference_store.h"

using adtest::AdsWorld;
using adtest::WorldOptions;

// The splash ad sequence: its gates, its wait for remote data and its time-out.
TEST(SplashSequenceTest, ShowsWhatItsGatesAllowUnlessTheWaitTimedOut) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> remote;
    bool fetchSucceeds;
    int session;
    bool expectAppOpen, expectInterstitial;
  };
  const Case cases[] = {
      {"app-open", {{"SplashAppOpen", "true"}, {"SplashInterstitial", "false"}}, true, 2, true, false},
      {"interstitial", {{"SplashAppOpen", "false"}, {"SplashInterstitial", "true"}}, true, 2, false, true},
      {"launch excluded", {{"SplashAppOpen", "true"}, {"SplashInterstitial", "true"}}, true, 1, false, false},
      {"no remote data: the wait times out", {}, false, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldOptions o;
    o.remote = c.remote;
    o.fetchSucceeds = c.fetchSucceeds;
    AdsWorld w(o);
    (void)w.ctx.engine().prefs().SetInt("Session", c.session);
    // Both formats are requested up front, so an ad that stays unshown was held back by a gate or
    // the time-out rather than never asked for.
    w.admob().LoadInterstitialAd(-1);
    w.admob().LoadAppOpenAd(-1, true);
    w.ctx.Frames(2);
    w.ads().StartRoutine(w.ads().WaitForAdLoading());
    // A failed fetch gets 12 seconds instead of 6, as that case has to sit out the whole wait.
    w.ctx.Seconds(c.fetchSucceeds ? 6 : 12);
    bool appOpen = false, interstitial = false;
    for (auto& ad : w.primary->ads) {
      if (!ad->shown) continue;
      appOpen |= ad->format() == AdFormat::AppOpen;
      interstitial |= ad->format() == AdFormat::Interstitial;
    }
    EXPECT_EQ(appOpen, c.expectAppOpen);
    EXPECT_EQ(interstitial, c.expectInterstitial);
    if (!c.fetchSucceeds) {
      EXPECT_TRUE(w.ads().timeFinished);
    }
  }
}

TEST(SplashSequenceTest, OfflineTheSequenceTimesOutAtOnceAndLogsItsEvent) {
  WorldOptions o;
  o.online = false;
  o.remote = {{"SplashAppOpen", "true"}};
  AdsWorld w(o);
  (void)w.ctx.engine().prefs().SetInt("Session", 3);
  // Discards the events of the set-up, so the search below looks at the sequence's own.
  w.TakeEvents();
  w.ads().StartRoutine(w.ads().WaitForAdLoading());
  // No frame is run between the start and this check, so the routine must give up in its very
  // first step.
  EXPECT_TRUE(w.ads().timeFinished);
  w.ctx.Seconds(5);
  auto events = w.TakeEvents();
  EXPECT_NE(std::find(events.begin(), events.end(), "Loading_Before_Interstitial"), events.end());
  EXPECT_TRUE(w.primary->ads.empty());
}
