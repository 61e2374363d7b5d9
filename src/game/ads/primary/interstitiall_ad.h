/*
 * Gives the inherited full-screen pool an interstitial interface, with separate methods for
 * ordinary, one-time and instant loads that all hand over the same callback aggregate.
 */
#pragma once
#include "game/ads/primary/primary_full_screen_pool.h"

/// The primary network's interstitial pool.
class InterstitiallAd final : public PrimaryFullScreenPool {
  FW_COMPONENT(InterstitiallAd)
 public:
  static constexpr const char* TEST_AD_ID = "ca-app-pub-0000000000000000/1000000001";
  static void Describe(fw::TypeBuilder<InterstitiallAd>& t);
  const PrimaryPoolTraits& traits() const override;

  void LoadInterstititalAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {}) {
    // Only the first three slots, for requested, load success and load fail, are used. The order
    // is positional and must match the other calls in this class.
    Load(adIndex, {onAdRequested, onLoadSuccess, onLoadFail, {}, {}, {}, {}, {}});
  }
  // The automatic variant is the same load with index -1, so both share one path.
  void LoadInterstitialAdAuto() { LoadInterstititalAd(-1); }
  void LoadInterstitialAdAtIndex(int adIndex) { LoadInterstititalAd(adIndex); }
  void LoadInterstititalAdOneTime(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {}) {
    // Goes to LoadOneTime instead of Load, with the same three load callbacks and no display
    // callbacks.
    LoadOneTime(adIndex, {onAdRequested, onLoadSuccess, onLoadFail, {}, {}, {}, {}, {}});
  }
  void LoadInterstititalAdOneTimeAt(int adIndex) { LoadInterstititalAdOneTime(adIndex); }
  void ShowInterstitialAd(int adIndex, bool reload, AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                          AdAction onViewFail = {}) {
    // The load slots come first and stay empty, and the last slot is empty too because an
    // interstitial grants no reward.
    Show(adIndex, reload, {{}, {}, {}, onAdOpen, onAdClose, onViewSuccess, onViewFail, {}});
  }
  void InstantInterstitial(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                           AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {}) {
    Instant(adIndex, {onAdRequested, onLoadSuccess, onLoadFail, onAdOpen, onAdClose, onViewSuccess, onViewFail, {}});
  }
  void DestroyInterstitialAd(int adIndex, bool stopReloading) { Destroy(adIndex, stopReloading); }
  void ResetInterstitialAdRetries(int adIndex) { ResetRetries(adIndex); }
};
