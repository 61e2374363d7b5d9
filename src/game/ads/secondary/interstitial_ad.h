/*
 * Puts interstitial names on the shared full-screen pool: the load and show calls forward to it,
 * and the caller's actions are moved on.
 */
#pragma once
#include "game/ads/secondary/secondary_full_screen_pool.h"

/// The secondary network's interstitial pool.
class InterstitialAd final : public SecondaryFullScreenPool {
  FW_COMPONENT(InterstitialAd)
 public:
  static void Describe(fw::TypeBuilder<InterstitialAd>& t);
  const SecondaryPoolTraits& traits() const override;
  void LoadInterstitialAd(int adIndex, bool reload, AdAction onLoadSuccess = {}, AdAction onLoadFail = {}) {
    Load(adIndex, reload, std::move(onLoadSuccess), std::move(onLoadFail));
  }
  void LoadInterstitialAdAuto() { LoadAuto(); }
  void LoadInterstitialAdAtIndex(int adIndex) { Load(adIndex, true, {}, {}); }
  // With reload false, a failed load schedules no retry for this unit.
  void LoadInterstitialAdOneTime(int adIndex) { Load(adIndex, false, {}, {}); }
  void ShowInterstitialAd(int adIndex, bool reload, AdAction onViewSuccess = {}, AdAction onViewFail = {}, AdAction onClosed = {}) {
    // The last argument is the reward action, which interstitials leave empty.
    Show(adIndex, reload, std::move(onViewSuccess), std::move(onViewFail), std::move(onClosed), {});
  }
  void ResetInterstitialAdRetries(int adIndex) { ResetRetries(adIndex); }
};
