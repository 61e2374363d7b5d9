/*
 * Puts rewarded names on the shared full-screen pool, adding a reward action to the show call and
 * overriding two display steps for telemetry.
 */
#pragma once
#include "game/ads/secondary/secondary_full_screen_pool.h"

/// The secondary network's rewarded pool: the reward callback runs once per showing.
class RewardedAd final : public SecondaryFullScreenPool {
  FW_COMPONENT(RewardedAd)
 public:
  static void Describe(fw::TypeBuilder<RewardedAd>& t);
  const SecondaryPoolTraits& traits() const override;
  void LoadRewardedAd(int adIndex, bool reload, AdAction onLoadSuccess = {}, AdAction onLoadFail = {}) {
    Load(adIndex, reload, std::move(onLoadSuccess), std::move(onLoadFail));
  }
  void LoadRewardedAdAuto() { LoadAuto(); }
  // Passing reload as true makes a failed load schedule another try, until ResetRewardedAdRetries
  // turns that off.
  void LoadRewardedAdManual(int adIndex) { Load(adIndex, true, {}, {}); }
  void ShowRewardedAd(int adIndex, bool reload, AdAction onViewSuccess = {}, AdAction onViewFail = {}, AdAction onClosed = {},
                      AdAction onRewardGranted = {}) {
    // Closing and reward are independent: onRewardGranted runs on a reward event, not because the
    // ad was closed.
    Show(adIndex, reload, std::move(onViewSuccess), std::move(onViewFail), std::move(onClosed), std::move(onRewardGranted));
  }
  void ResetRewardedAdRetries(int adIndex) { ResetRetries(adIndex); }

 protected:
  void OnDisplayed(int index) override;
  void AfterDisplayFailed(int index) override;
};
