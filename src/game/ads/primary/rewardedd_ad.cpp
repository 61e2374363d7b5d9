/*
 * Sets the shared pool up for the rewarded format: it exposes the unit list and two load methods
 * by name and supplies the traits the base class reads at each step. Loading, showing and retrying
 * all happen in that base class.
 */
#include "game/ads/primary/rewardedd_ad.h"

void RewardeddAd::Describe(fw::TypeBuilder<RewardeddAd>& t) {
  DescribePool(t, "_rewardedAdUnits");
  t.Method("LoadRewardedAdAuto", &RewardeddAd::LoadRewardedAdAuto).Method("LoadRewardedAdAtIndex", &RewardeddAd::LoadRewardedAdAtIndex);
}
FW_REGISTER_COMPONENT(RewardeddAd)

const PrimaryPoolTraits& RewardeddAd::traits() const {
  // Built on the first call and shared by every instance, so the returned reference stays valid.
  static const PrimaryPoolTraits t = [] {
    PrimaryPoolTraits p;
    p.format = AdFormat::Rewarded;
    p.retryStart = 2;
    p.testAdId = TEST_AD_ID;
    p.load = "Admob - Loading Rewarded Ad at Index : ";
    p.alreadyLoaded = "Admob - Rewarded Ad already loaded at Index : ";
    p.loadError = "Admob - Error Loading Rewarded Ad : ";
    p.loaded = "Admob - Rewarded Ad Loaded : ";
    p.show = "Admob - Showing Rewarded ad at index : ";
    p.notReady = "Admob - Rewarded Ad Not Ready";
    p.showing = "Admob - Showing Rewarded Ad";
    p.opened = "Admob - Rewarded ad opened.";
    p.closed = "Admob - Rewarded ad closed.";
    p.failedToShow = "Admob - Rewarded ad Failed to Show. ";
    p.impression = "Admob - Rewarded ad recorded an impression.";
    p.instantLoad = "Admob - Loading Instant Rewarded Ad at Index : ";
    p.instantShow = "Admob - Showing Instant Rewarded ad at index : ";
    p.oneTime = "Admob - Loading Rewarded Ad at Index : ";
    p.stopped = "Admob - Rewarded Reloading Stopped At Index: ";
    p.adjective = "Admob - Rewarded pool: ";
    p.loadedWithResponse = true;
    p.rewarded = true;
    // An explicit load's retry flag reaches _reloadOnLoadFail only once that load fails.
    p.retryFlagAside = true;
    p.explicitIndexIgnoresMark = false;
    p.successZeroesCountOnly = false;
    // Showing with reload still loads again afterwards, but does not switch retries on.
    p.showHasForceReload = false;
    p.reportBeforeShow = true;
    return p;
  }();
  return t;
}
