/*
 * Gives the inherited full-screen pool a rewarded-interstitial interface, in which the load, show
 * and instant methods pack their callbacks into one aggregate and forward it.
 */
#pragma once
#include "game/ads/primary/primary_full_screen_pool.h"

/// The primary network's rewarded-interstitial pool (retries from 2 s; no revenue forwarded).
class InterstitialRewardedAd final : public PrimaryFullScreenPool {
  FW_COMPONENT(InterstitialRewardedAd)
 public:
  static constexpr const char* TEST_AD_ID = "ca-app-pub-0000000000000000/1000000003";
  static void Describe(fw::TypeBuilder<InterstitialRewardedAd>& t);
  const PrimaryPoolTraits& traits() const override;

  void LoadRewardedInterstitialAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {}) {
    // The slots are filled by position: requested, load success, load fail, open, close, view
    // success, view fail, reward. They all take an AdAction, so a swapped pair still compiles and
    // only shows up at run time.
    Load(adIndex, {onAdRequested, onLoadSuccess, onLoadFail, {}, {}, {}, {}, {}});
  }
  void LoadRewardedInterstitialAdAuto() { LoadRewardedInterstitialAd(-1); }
  void LoadRewardedInterstitialAdAtIndex(int adIndex) { LoadRewardedInterstitialAd(adIndex); }
  void ShowRewardedInterstitialAd(int adIndex, bool reload, AdAction onAdOpen = {}, AdAction onAdClose = {},
                                  AdAction onViewSuccess = {}, AdAction onViewFail = {}, AdAction onRewardGranted = {}) {
    // The three load slots stay empty, because load callbacks are given to the call that starts
    // the load.
    Show(adIndex, reload, {{}, {}, {}, onAdOpen, onAdClose, onViewSuccess, onViewFail, onRewardGranted});
  }
  void InstantRewardedInterstitial(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                                   AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                                   AdAction onViewFail = {}, AdAction onRewardGranted = {}) {
    // One call covers loading, showing and the reward, so all eight slots are filled.
    Instant(adIndex, {onAdRequested, onLoadSuccess, onLoadFail, onAdOpen, onAdClose, onViewSuccess, onViewFail, onRewardGranted});
  }
  void DestroyRewardedInterstitialAd(int adIndex, bool stopReloading) { Destroy(adIndex, stopReloading); }
  void ResetRewardedInterstitialAdRetries(int adIndex) { ResetRetries(adIndex); }
};
