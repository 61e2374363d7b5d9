/*
 * Supplies the inherited full-screen pool with the format, log texts and behaviour flags of
 * rewarded interstitials, and registers the component with its two load wrappers.
 */
#include "game/ads/primary/interstitial_rewarded_ad.h"

void InterstitialRewardedAd::Describe(fw::TypeBuilder<InterstitialRewardedAd>& t) {
  DescribePool(t, "_rewardedInterstitialAdUnits");
  t.Method("LoadRewardedInterstitialAdAuto", &InterstitialRewardedAd::LoadRewardedInterstitialAdAuto).Method("LoadRewardedInterstitialAdAtIndex", &InterstitialRewardedAd::LoadRewardedInterstitialAdAtIndex);
}
FW_REGISTER_COMPONENT(InterstitialRewardedAd)

const PrimaryPoolTraits& InterstitialRewardedAd::traits() const {
  // Built once, on the first call, and shared by every instance, so no value here may depend on a
  // particular component. The object is static, which keeps the returned reference valid after the
  // call.
  static const PrimaryPoolTraits t = [] {
    PrimaryPoolTraits p;
    p.format = AdFormat::RewardedInterstitial;
    p.retryStart = 0;
    p.testAdId = TEST_AD_ID;
    p.load = "Loading Rewarded Interstitial Ad at Index : ";
    p.alreadyLoaded = "Rewarded Interstitial Ad already loaded at Index : ";
    p.loadError = "Error Loading Rewarded Interstitial Ad : ";
    p.loaded = "Rewarded Interstitial Ad Loaded : ";
    p.show = "Showing Rewarded Interstitial ad at index : ";
    p.notReady = "Rewarded Interstitial Ad Not Ready";
    p.showing = "Showing Rewarded Interstitial Ad";
    p.opened = "Rewarded Interstitial ad opened.";
    p.closed = "Rewarded Interstitial ad closed.";
    p.failedToShow = "Rewarded Interstitial ad Failed to Show. ";
    p.impression = "Rewarded Interstitial ad recorded an impression.";
    p.instantLoad = "Loading Instant Rewarded Interstitial Ad at Index : ";
    p.instantShow = "Showing Instant Rewarded Interstitial ad at index : ";
    p.oneTime = "Loading Rewarded Interstitial Ad at Index : ";
    p.stopped = "Rewarded Interstitial Reloading Stopped At Index: ";
    p.adjective = "Rewarded interstitial pool: ";
    // Each of these seven flags has the opposite value in InterstitiallAd, so a change to how the
    // base class treats one of them affects the two pools differently.
    p.loadedWithResponse = true;
    p.rewarded = true;
    p.retryFlagAside = true;
    p.explicitIndexIgnoresMark = true;
    p.successZeroesCountOnly = true;
    p.showHasForceReload = false;
    p.reportBeforeShow = false;
    return p;
  }();
  return t;
}
