#pragma once
#include "game/ads/primary/ad_button.h"

/// Shows an interstitial of the primary network.
class InterstitialAdButton final : public AdButton {
  FW_COMPONENT(InterstitialAdButton)
 public:
  static void Describe(fw::TypeBuilder<InterstitialAdButton>& t);
  void LoadAd() override;
  void DisplayAd() override;
};
