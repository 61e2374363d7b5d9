#pragma once
#include "game/ads/primary/ad_button.h"

/// Shows a rewarded ad of the primary network; the reward event is raised only on a reward.
class RewardedAdButton final : public AdButton {
  FW_COMPONENT(RewardedAdButton)
 public:
  fw::ActionList _onRewardGranted;
  static void Describe(fw::TypeBuilder<RewardedAdButton>& t);
  void LoadAd() override;
  void DisplayAd() override;
};
