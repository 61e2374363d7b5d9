/*
 * Binds the shared rewarding button to the manager's rewarded calls, listed in FormatCalls order:
 * load, display, instant.
 */
#include "game/ads/primary/rewarded_ad_button.h"

#include "game/ads/primary/ad_manager.h"

RewardedAdButton::RewardedAdButton()
    : RewardingAdButton({&AdManager::LoadRewardedAd, &AdManager::DisplayRewardedAd, &AdManager::InstantRewardedAd}) {}

void RewardedAdButton::Describe(fw::TypeBuilder<RewardedAdButton>& t) { DescribeRewardingButton(t); }
FW_REGISTER_COMPONENT(RewardedAdButton)
