/*
 * Selects the rewarded-interstitial format by passing the manager's load, display and instant
 * calls, in that order, to the shared base, which holds the button logic.
 */
#include "game/ads/primary/rewarded_interstitial_ad_button.h"

#include "game/ads/primary/ad_manager.h"

RewardedInterstitialAdButton::RewardedInterstitialAdButton()
    : RewardingAdButton({&AdManager::LoadRewardedInterstitialAd, &AdManager::DisplayRewardedInterstitialAd,
                         &AdManager::InstantRewardedInterstitialAd}) {}

void RewardedInterstitialAdButton::Describe(fw::TypeBuilder<RewardedInterstitialAdButton>& t) { DescribeRewardingButton(t); }
FW_REGISTER_COMPONENT(RewardedInterstitialAdButton)
