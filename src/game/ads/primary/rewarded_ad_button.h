#pragma once
#include "game/ads/primary/rewarding_ad_button.h"

/// Shows a rewarded ad of the primary network; the reward event is raised only on a reward.
class RewardedAdButton final : public RewardingAdButton {
  FW_COMPONENT(RewardedAdButton)
 public:
  RewardedAdButton();
  static void Describe(fw::TypeBuilder<RewardedAdButton>& t);
};
