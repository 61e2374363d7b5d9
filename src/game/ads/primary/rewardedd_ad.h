/*
 * Gives the shared pool its rewarded-ad methods and packs their separate callbacks into one
 * positional list of eight: requested, load success, load fail, open, close, view success, view
 * fail, reward. Loading fills the first three, showing the last five and an instant ad all eight.
 * The base class then does the work.
 */
#pragma once
#include "game/ads/primary/primary_full_screen_pool.h"

/// The primary network's rewarded pool: the reward is granted only in the reward callback, once per showing.
class RewardeddAd final : public PrimaryFullScreenPool {
  FW_COMPONENT(RewardeddAd)
 public:
  static constexpr const char* TEST_AD_ID = "ca-app-pub-0000000000000000/1000000002";
  static void Describe(fw::TypeBuilder<RewardeddAd>& t);
  const PrimaryPoolTraits& traits() const override;

  void LoadRewardedAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {}) {
    Load(adIndex, {onAdRequested, onLoadSuccess, onLoadFail, {}, {}, {}, {}, {}});
  }
  // Passes -1 in place of a unit index, and no callbacks.
  void LoadRewardedAdAuto() { LoadRewardedAd(-1); }
  void LoadRewardedAdAtIndex(int adIndex) { LoadRewardedAd(adIndex); }
  void ShowRewardedAd(int adIndex, bool reload, AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                      AdAction onViewFail = {}, AdAction onRewardGranted = {}) {
    // The three empty entries hold the places of the load callbacks; without them onAdOpen would
    // land in the requested slot.
    Show(adIndex, reload, {{}, {}, {}, onAdOpen, onAdClose, onViewSuccess, onViewFail, onRewardGranted});
  }
  void InstantRewarded(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                       AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {},
                       AdAction onRewardGranted = {}) {
    Instant(adIndex, {onAdRequested, onLoadSuccess, onLoadFail, onAdOpen, onAdClose, onViewSuccess, onViewFail, onRewardGranted});
  }
  void DestroyRewardedAd(int adIndex, bool stopReloading) { Destroy(adIndex, stopReloading); }
};
