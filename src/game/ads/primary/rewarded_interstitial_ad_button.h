#pragma once
#include "game/ads/primary/ad_button.h"

/// Shows a rewarded interstitial of the primary network.
class RewardedInterstitialAdButton final : public AdButton {
  FW_COMPONENT(RewardedInterstitialAdButton)
 public:
  fw::ActionList _onRewardGranted;
  static void Describe(fw::TypeBuilder<RewardedInterstitialAdButton>& t);
  void LoadAd() override;
  void DisplayAd() override;
};
