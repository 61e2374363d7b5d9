/*
 * Drives the primary network's ad pools, consent flow, start-up actions and ad button through a
 * whole test world whose SDK is scripted. Requests mostly enter through the facade, sometimes
 * through a pool directly, and the tests then read what the SDK recorded: loads, load times,
 * banner views, native ads. Game time moves as the test runs frames, so retry delays are measured
 * from recorded times and not from a real clock. Settings needed while the world is built go into
 * WorldOptions; the SDK's answers are scripted afterwards, and recorded lists are cleared where
 * earlier loads would disturb a count.
 */
#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "game/ads/primary/ad_mob_initialization.h"
#include "game/ads/primary/app_opened_ad.h"
#include "game/ads/primary/banner_ad.h"
#include "game/ads/primary/interstitiall_ad.h"
#include "game/ads/primary/native_ad.h"
#include "game/ads/primary/rewarded_ad_button.h"
#include "game/ads/primary/rewardedd_ad.h"
#include "engine/ui/button.h"

using adtest::AdsWorld;
using adtest::WorldOptions;

namespace {
// Turns n times into n - 1 differences: {0, 8, 24} gives {8, 16}. Starting at index 1 makes an
// empty or one-element list give an empty result.
std::vector<double> Gaps(const std::vector<double>& times) {
  std::vector<double> out;
  for (size_t i = 1; i < times.size(); ++i) out.push_back(times[i] - times[i - 1]);
  return out;
}
}  // namespace

TEST(PrimaryPoolsTest, AFailingUnitIsRetriedAfter8_16_32_64_64Seconds) {
  AdsWorld w;
  // From here each full-screen load is refused at once, so the retry schedule runs by itself as
  // time passes.
  w.primary->autoAnswer = false;
  w.primary->loadTimes.clear();
  w.admob().LoadInterstitialAd(0);
  // The delays add up to 184 seconds, with one second to spare. A first load at 0 is followed by
  // retries at 8, 24, 56, 120 and 184, which makes six times and five gaps. The second 64 shows
  // that the doubling stops there.
  w.ctx.Seconds(8 + 16 + 32 + 64 + 64 + 1);
  auto gaps = Gaps(w.primary->loadTimes);
  // Too few gaps must end the test here, because the loop below indexes up to gaps[4].
  ASSERT_GE(gaps.size(), 5u);
  const double expected[] = {8, 16, 32, 64, 64};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(gaps[i], expected[i], 0.1) << i;
}

TEST(PrimaryPoolsTest, ABannerUnitIsRetriedFromTwoSeconds) {
  AdsWorld w;
  std::vector<double> times;
  w.admob().DisplayBannerAd(0);
  // Each round fails the newest view and waits for its replacement. Seven rounds record seven
  // times and so six gaps; the wait after the seventh failure is run through but not measured. At
  // 60 frames a second, 70 * 60 frames leave room for the longest delay of 64 seconds.
  for (int attempt = 0; attempt < 7; ++attempt) {
    ASSERT_FALSE(w.primary->banners.empty());
    auto view = w.primary->banners.back();
    times.push_back(w.ctx.engine().time().time);
    view->events.loadFailed({3, "NO_FILL", "no fill"});
    // Counted after the failure was delivered, so the wait ends only on a view created later, by
    // the delayed retry.
    size_t before = w.primary->banners.size();
    ASSERT_TRUE(w.FramesUntil([&] { return w.primary->banners.size() > before; }, 70 * 60, 0)) << attempt;
  }
  auto gaps = Gaps(times);
  const double expected[] = {2, 4, 8, 16, 32, 64};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(gaps[i], expected[i], 0.1) << i;
}

TEST(PrimaryPoolsTest, AutomaticLoadsGoRoundTheUnitsSkippingExcludedOnes) {
  struct Case {
    std::vector<bool> excluded;
    std::vector<int> expected;
  };
  // In the first row unit 0 is tried, unit 1 is passed over, unit 2 follows, and the rotation
  // wraps to 0. The other rows put the excluded unit at the start and at the end, where skipping
  // meets the wrap.
  const Case cases[] = {
      {{false, true, false}, {0, 2, 0, 2}},
      {{true, false, false}, {1, 2, 1, 2}},
      {{false, false, true}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    WorldOptions o;
    o.primaryInterstitialUnits = nlohmann::json::array();
    for (size_t i = 0; i < c.excluded.size(); ++i)
      o.primaryInterstitialUnits.push_back({{"AdUnitID", "ca-app-pub-1/" + std::to_string(i)}, {"ExcludeFromAutoplay", c.excluded[i]}});
    AdsWorld w(o);
    w.primary->autoAnswer = false;
    w.primary->loads.clear();
    w.admob().LoadInterstitialAd(-1);
    // Every load fails, so retries fall at 8, 24 and 56 seconds. With the first load that makes
    // exactly four entries within 57 seconds, and each retry moves on to the next allowed unit.
    w.ctx.Seconds(8 + 16 + 32 + 1);
    // The ids were built with the unit's index after the slash, so "ca-app-pub-1/2" reads back as
    // 2. Other formats share the same load list and are filtered out.
    std::vector<int> units;
    for (auto& [f, id] : w.primary->loads)
      if (f == AdFormat::Interstitial) units.push_back(std::stoi(id.substr(id.find('/') + 1)));
    EXPECT_EQ(units, c.expected);
  }
}

TEST(PrimaryPoolsTest, AnAutomaticLoadFindingItsUnitLoadedLoadsNothing) {
  AdsWorld w;
  w.admob().LoadInterstitialAd(-1);
  size_t loads = w.primary->loads.size();
  // Points the rotation back at unit 0, which the first load has filled. Without this the second
  // automatic load could choose another, empty unit and really load it.
  w.admob()._interstitiallAd->_adIDIndex = 0;
  w.admob().LoadInterstitialAd(-1);
  EXPECT_EQ(w.primary->loads.size(), loads);
  EXPECT_TRUE(w.ctx.log().Contains("Admob - Interstitial Ad already loaded at Index : 0 with ID : ca-app-pub-1/101"));
}

TEST(PrimaryPoolsTest, ShowingBeforeAnyLoadWarnsAndRunsNoCallback) {
  AdsWorld w;
  bool ran = false;
  // All four callbacks set the same flag, so a call to any one of them fails the test. The frames
  // that follow give a callback posted to the main thread time to run.
  w.admob().DisplayInterstitialAd(-1, true, [&] { ran = true; }, [&] { ran = true; }, [&] { ran = true; }, [&] { ran = true; });
  w.ctx.Frames(3);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(w.ctx.log().Contains("Admob - Interstitial Ad Not Ready"));
}

TEST(PrimaryPoolsTest, RewardedDisplayWithoutAnAdRaisesNotAvailableAndNoCallerCallback) {
  AdsWorld w;
  int notAvailable = 0, called = 0, callbacks = 0;
  fw::Ref<fw::Object> owner(&w.admob());
  w.admob()._onAdNotAvailable.AddListener(owner, [&] { ++notAvailable; });
  w.admob().RewardedAdEvents.OnAdCalled.AddListener(owner, [&] { ++called; });
  w.admob().DisplayRewardedAd(-1, true, [&] { ++callbacks; }, [&] { ++callbacks; }, [&] { ++callbacks; }, [&] { ++callbacks; },
                              [&] { ++callbacks; });
  w.ctx.Frames(3);
  // The call is announced even though there is nothing to show. The caller's own five callbacks
  // belong to a showing, and none took place, so the listeners are the only ones told.
  EXPECT_EQ(called, 1);
  EXPECT_EQ(notAvailable, 1);
  EXPECT_EQ(callbacks, 0);
}

TEST(PrimaryPoolsTest, RequestsWhileOfflineWaitInTheQueueAndRunOnePerDelayOnceOnline) {
  WorldOptions o;
  o.online = false;
  AdsWorld w(o);
  EXPECT_FALSE(w.admob().CanShowAd());
  w.admob().LoadRewardedAd(-1);
  w.admob().LoadInterstitialAd(-1);
  w.admob().LoadRewardedInterstitialAd(-1);
  // Offline, a load request is stored without reaching the SDK, which is why the SDK's list stays
  // empty.
  EXPECT_EQ(w.admob()._adLoadRequests.size(), 3u);
  EXPECT_TRUE(w.primary->loads.empty());
  w.SetOnline(true);
  // The facade's own app-open loads run beside the queue; only the queued formats count here.
  auto queued = [&] {
    // The two SDK lists grow together, so one index gives both the format and the time of a load.
    std::vector<double> t;
    for (size_t i = 0; i < w.primary->loads.size(); ++i)
      if (w.primary->loads[i].first != AdFormat::AppOpen) t.push_back(w.primary->loadTimes[i]);
    return t;
  };
  ASSERT_TRUE(w.FramesUntil([&] { return queued().size() == 3; }, 2000));
  auto gaps = Gaps(queued());
  // Only a lower limit is checked: requests may run later than the delay but not sooner. The value
  // just under one second allows for rounding to frames.
  for (double g : gaps) EXPECT_GE(g, 0.99);
  EXPECT_TRUE(w.admob()._adLoadRequests.empty());
}

TEST(PrimaryPoolsTest, BelowTheMemoryGateTheNetworkNeverStarts) {
  WorldOptions o;
  o.memoryMB = 900;
  o.waitForStart = false;
  AdsWorld w(o);
  // Waiting for the connection first shows that memory, and not a missing network, is what holds
  // back the start.
  w.FramesUntil([&] { return ConnectionDetector::Main->Available(); });
  w.ctx.Seconds(5);
  EXPECT_FALSE(w.admob()._initialized);
  EXPECT_FALSE(w.applovin()._initialized);
  EXPECT_FALSE(w.admob().CanShowAd());
  EXPECT_EQ(w.primary->initializeCalls, 0);
  w.admob().DisplayBannerAd(0);
  w.applovin().LoadRewardedAd(2);
  // Requests still go into the queue, one in each facade, although nothing will serve them in this
  // world. A banner display counts as a request just as a load does.
  EXPECT_EQ(w.admob()._adLoadRequests.size(), 1u);
  EXPECT_EQ(w.applovin()._adLoadRequests.size(), 1u);
  EXPECT_TRUE(w.admob()._waitForInitialization->KeepWaiting());
}

// Consent gathering ends in initialisation on every path; the form freezes the game.
TEST(PrimaryPoolsTest, ConsentConcludesOnEveryPathBeforeTheNetworkStarts) {
  struct Case {
    const char* name;
    bool updateError;
    ConsentStatus status;
    bool formAvailable;
    bool formLoadError;
    const char* expectedLine;
    bool formShown;
  };
  // The rows follow the consent steps in order: update, status, form availability, form load, form
  // shown. The first four each stop at their own step. The "not required" row leaves a form
  // available, so it proves that the status alone is enough to skip it.
  const Case cases[] = {
      {"update error", true, ConsentStatus::Required, true, false, "consent update failed", false},
      {"not required", false, ConsentStatus::NotRequired, true, false, "GDPR Consent Status : NotRequired", false},
      {"no form", false, ConsentStatus::Required, false, false, "Consent Form Not Available", false},
      {"form load error", false, ConsentStatus::Required, true, true, "form failed", false},
      {"form shown", false, ConsentStatus::Required, true, false, "Consent Form Loaded Successfully! Showing Consent Form...", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldOptions o;
    // The world is handed over before the network has started, so the consent answers set below
    // are in place when consent is gathered.
    o.waitForStart = false;
    AdsWorld w(o);
    if (c.updateError) w.primary->updateError = AdError{2, "NETWORK_ERROR", "consent update failed"};
    w.primary->status = c.status;
    w.primary->formAvailable = c.formAvailable;
    if (c.formLoadError) w.primary->formLoadError = AdError{7, "FORM", "form failed"};
    ASSERT_TRUE(w.FramesUntil([&] { return ConnectionDetector::Main->Available(); }));
    w.ctx.Frames(5);
    EXPECT_TRUE(w.ctx.log().Contains(c.expectedLine));
    EXPECT_EQ(w.primary->formShown, c.formShown);
    if (c.formShown) {
      // While the form is open, initialisation waits and the time scale is 0. Thirty frames
      // therefore add nothing to game time, and the exact comparison of two doubles holds.
      EXPECT_EQ(w.primary->initializeCalls, 0);
      EXPECT_EQ(w.ctx.engine().time().timeScale, 0.0f);
      double before = w.ctx.engine().time().time;
      w.ctx.Frames(30);
      EXPECT_EQ(w.ctx.engine().time().time, before);
      // Dismissal runs the callback stored when the form was shown; the game then unfreezes and
      // initialisation goes ahead.
      w.primary->DismissForm();
      w.ctx.Frames(5);
      EXPECT_EQ(w.ctx.engine().time().timeScale, 1.0f);
      EXPECT_TRUE(w.ctx.log().Contains("Consent Gathered Successfully!"));
    }
    // Exactly one call: a path that reached initialisation twice would fail here as surely as one
    // that never did.
    EXPECT_EQ(w.primary->initializeCalls, 1);
    EXPECT_TRUE(w.admob()._initialized);
    EXPECT_TRUE(w.admob()._gdprConcluded);
  }
}

TEST(PrimaryPoolsTest, StartupActionsWaitByDeviceMemory) {
  struct Case {
    int memory;
    float ownDelay;
    float expectedGap;
  };
  // The actions' own delay is 0.5 seconds in every row, so only memory changes the result. At 6000
  // MB the gap is that own delay; with less memory it grows, up to 6 seconds at 1024 MB.
  const Case cases[] = {{1024, 0.5f, 6}, {2048, 0.5f, 4}, {3000, 0.5f, 2}, {4000, 0.5f, 1.5f}, {6000, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory);
    WorldOptions o;
    o.memoryMB = c.memory;
    // Two actions are needed to show that the gap applies before the second one as well as before
    // the first.
    o.primaryInit = {{"_onInitializedEvents", nlohmann::json::array({{{"Delay", c.ownDelay}}, {{"Delay", c.ownDelay}}})}};
    AdsWorld w(o);
    AdMobInitialization* init = w.admob()._adMobInit.Get();
    ASSERT_TRUE(init);
    EXPECT_EQ(init->actionsRaised(), 0);
    // Each check falls just after an action is due. For 1024 MB they come at 6.1 and 12.1 seconds,
    // for actions due at 6 and 12.
    w.ctx.Seconds(c.expectedGap + 0.1);
    EXPECT_EQ(init->actionsRaised(), 1);
    w.ctx.Seconds(c.expectedGap);
    EXPECT_EQ(init->actionsRaised(), 2);
  }
}

TEST(PrimaryPoolsTest, AppOpenShowsUnitZeroWhenLoadedAndTheAlreadyShownFlagClearsAfterClose) {
  AdsWorld w;
  AppOpenedAd* pool = w.admob()._appOpenedAd.Get();
  pool->LoadAppOpenAd(0, false);
  pool->LoadAppOpenAd(2, false);
  // The last index points at unit 2, which is loaded too, so showing unit 0 proves that unit 0 is
  // preferred and not merely the only choice.
  pool->_lastAdIndex = 2;
  pool->ShowAppOpenAd(-1);
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->adUnitId(), "ca-app-pub-1/401");
  EXPECT_TRUE(w.applovin()._alreadyShowedAd);
  ad->Close();
  // The flag sits on the other network's facade and clears with a delay: still set 0.3 seconds
  // after the close, cleared by 0.7.
  w.ctx.Seconds(0.3);
  EXPECT_TRUE(w.applovin()._alreadyShowedAd);
  w.ctx.Seconds(0.4);
  EXPECT_FALSE(w.applovin()._alreadyShowedAd);
}

TEST(PrimaryPoolsTest, ReturningToTheForegroundShowsAnAppOpenUnlessRestricted) {
  {
    WorldOptions o;
    o.appOpenFallback = "ADMOB";  // the facade restricts its fallback network: here the primary one
    AdsWorld restricted(o);
    restricted.admob()._appOpenedAd->LoadAppOpenAd(0, false);
    restricted.primary->Foreground();
    EXPECT_EQ(restricted.primary->LastShown(), nullptr);
  }
  AdsWorld open;  // the secondary network is the fallback: the primary one shows on return
  open.admob()._appOpenedAd->LoadAppOpenAd(0, false);
  open.primary->Foreground();
  ASSERT_NE(open.primary->LastShown(), nullptr);
  EXPECT_EQ(open.primary->LastShown()->format(), AdFormat::AppOpen);
}

TEST(PrimaryPoolsTest, ALoadedBannerStaysHiddenUntilToggledAndCollapsibleFailuresAreNotRetried) {
  AdsWorld w;
  w.admob().DisplayBannerAd(0);
  auto view = w.primary->banners.back();
  // The scripted view never answers a load by itself, so the test raises the event. A loaded
  // banner counts as available but still has to be toggled on before it is seen.
  view->events.loaded();
  EXPECT_TRUE(w.admob().IsBannerAvailable(0));
  EXPECT_FALSE(view->visible);
  w.ads().ToggleBanner(AD_TYPE::ADMOB, -1, true);
  EXPECT_TRUE(view->visible);
  w.admob().CollapsibleBannerAd(0);
  auto collapsible = w.primary->banners.back();
  EXPECT_EQ(collapsible->lastRequest.extras.at("collapsible"), "bottom");
  collapsible->events.loadFailed({3, "NO_FILL", ""});
  size_t count = w.primary->banners.size();
  // An ordinary banner would have been retried after 2 and again after 6 seconds, so ten quiet
  // seconds show that no retry was planned.
  w.ctx.Seconds(10);
  EXPECT_EQ(w.primary->banners.size(), count);
}

TEST(PrimaryPoolsTest, NativeTemplatesRenderAtTheirAnchorOrOffset) {
  AdsWorld w;
  NativeAd* pool = w.admob()._nativeAd.Get();
  pool->LoadNativeAd(0, 0);
  w.ctx.Frames(2);
  ASSERT_TRUE(pool->IsAdAvailable(0));
  w.admob().ShowNativeAd(0, 0);
  auto ad = w.primary->natives.back();
  EXPECT_TRUE(ad->rendered);
  EXPECT_EQ(ad->anchor, AdPosition::Bottom);
  EXPECT_FALSE(ad->offset.has_value());
  ASSERT_TRUE(ad->size.has_value());
  EXPECT_EQ(*ad->size, glm::ivec2(320, 50));
  EXPECT_EQ(ad->style.templateId, "small");
  // The same ad object is rendered again with the second template. This one is placed by offset
  // and has no size, so the size left by the first rendering must be gone.
  w.admob().ShowNativeAd(0, 1);
  EXPECT_EQ(ad->style.templateId, "medium");
  ASSERT_TRUE(ad->offset.has_value());
  EXPECT_EQ(*ad->offset, glm::ivec2(10, 20));
  EXPECT_FALSE(ad->size.has_value());
}

TEST(PrimaryPoolsTest, AnAdButtonIsPressableOnlyWhileTheNetworkCanShowAndGrantsOnlyOnAReward) {
  WorldOptions o;
  o.online = false;
  AdsWorld w(o);
  fw::GameObject* go = w.ctx.Spawn("Rewarded Button");
  // The object stays inactive until its loading type and listener are set, so the load made on
  // Awake already sees them.
  go->SetActive(false);
  auto* button = go->AddComponent<fw::ui::Button>();
  auto* adButton = go->AddComponent<RewardedAdButton>();
  adButton->_loadingType = LoadingTypes::Awake;
  int rewards = 0;
  adButton->_onRewardGranted.AddListener(fw::Ref<fw::Object>(adButton), [&] { ++rewards; });
  go->SetActive(true);
  w.ctx.Frames(2);
  EXPECT_FALSE(button->interactable);
  EXPECT_EQ(w.admob()._adLoadRequests.size(), 1u);  // the load waits for the network
  w.SetOnline(true);
  ASSERT_TRUE(w.FramesUntil([&] { return button->interactable && w.admob().IsRewardedAvailable(-1); }, 2000));
  button->Press();
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  // Closing first must grant nothing, yet must not cancel a reward that comes later. The reward is
  // then raised twice and counted once.
  ad->Close();
  w.ctx.Frames(2);
  EXPECT_EQ(rewards, 0);
  ad->Reward();
  ad->Reward();
  w.ctx.Frames(2);
  EXPECT_EQ(rewards, 1);
}

TEST(PrimaryPoolsTest, AnEmptyOrFullyExcludedUnitListLoadsNothingAndSaysSo) {
  struct Case {
    nlohmann::json units;
    const char* line;
  };
  const Case cases[] = {
      {nlohmann::json::array(), "has no ad units; nothing is loaded"},
      {nlohmann::json::array({{{"AdUnitID", "ca-app-pub-1/1"}, {"ExcludeFromAutoplay", true}}}), "is excluded from automatic loads"},
  };
  for (const Case& c : cases) {
    WorldOptions o;
    o.primaryInterstitialUnits = c.units;
    AdsWorld w(o);
    size_t loads = w.primary->loads.size();
    w.admob().LoadInterstitialAd(-1);
    // Both the network's facade and the manager above it are asked, since neither may reach the
    // SDK without a usable unit.
    w.admob().DisplayInterstitialAd(-1, true);
    w.ads().ShowInterstitial(-1, true);
    w.ctx.Frames(3);
    EXPECT_EQ(w.primary->loads.size(), loads);
    EXPECT_TRUE(w.ctx.log().Contains(c.line));
    EXPECT_EQ(w.primary->LastShown(), nullptr);
  }
}
