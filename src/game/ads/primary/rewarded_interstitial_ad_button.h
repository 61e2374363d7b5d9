#pragma once
#include "game/ads/primary/rewarding_ad_button.h"

/// Shows a rewarded interstitial of the primary network.
class RewardedInterstitialAdButton final : public RewardingAdButton {
  FW_COMPONENT(RewardedInterstitialAdButton)
 public:
  RewardedInterstitialAdButton();
  static void Describe(fw::TypeBuilder<RewardedInterstitialAdButton>& t);
};
