/*
 * Supplies the inherited full-screen pool with the format, log texts and behaviour flags of plain
 * interstitials, and registers the component with its two load wrappers.
 */
#include "game/ads/primary/interstitiall_ad.h"

void InterstitiallAd::Describe(fw::TypeBuilder<InterstitiallAd>& t) {
  DescribePool(t, "_interstitialAdUnits");
  // The bound wrappers take no argument or one index; the full load method also expects three
  // callbacks, which its member pointer could not default.
  t.Method("LoadInterstitialAdAuto", &InterstitiallAd::LoadInterstitialAdAuto).Method("LoadInterstitialAdAtIndex", &InterstitiallAd::LoadInterstitialAdAtIndex);
}
FW_REGISTER_COMPONENT(InterstitiallAd)

const PrimaryPoolTraits& InterstitiallAd::traits() const {
  // The lambda runs on the first call only, and later calls return the same object, so TEST_AD_ID
  // and the texts are fixed for the whole run.
  static const PrimaryPoolTraits t = [] {
    PrimaryPoolTraits p;
    p.format = AdFormat::Interstitial;
    // This pool starts at 2, while InterstitialRewardedAd starts at 0.
    p.retryStart = 2;
    p.testAdId = TEST_AD_ID;
    p.load = "Admob - Loading Interstitial Ad at Index : ";
    p.alreadyLoaded = "Admob - Interstitial Ad already loaded at Index : ";
    p.loadError = "Admob - Error Loading Interstitial Ad : ";
    p.loaded = "Admob - Interstitial ad Loaded.";
    p.show = "Admob - Showing Interstitial ad at index : ";
    p.notReady = "Admob - Interstitial Ad Not Ready";
    p.showing = "Admob - Showing Interstitial Ad";
    p.opened = "Admob - Interstitial ad opened.";
    p.closed = "Admob - Interstitial ad closed.";
    p.failedToShow = "Admob - Interstitial ad Failed to Show. ";
    p.impression = "Admob - Interstitial ad recorded an impression.";
    p.instantLoad = "Admob - Loading Instant Interstitial Ad at Index : ";
    p.instantShow = "Admob - Showing Instant Interstitial ad at index : ";
    p.oneTime = "Admob - Loading Interstitial Ad One Time at Index : ";
    p.stopped = "Admob - Interstitial Reloading Stopped At Index: ";
    p.adjective = "Admob - Interstitial pool: ";
    p.loadedWithResponse = false;
    p.rewarded = false;
    p.retryFlagAside = false;
    p.explicitIndexIgnoresMark = false;
    p.successZeroesCountOnly = false;
    p.showHasForceReload = true;
    p.reportBeforeShow = true;
    return p;
  }();
  return t;
}
