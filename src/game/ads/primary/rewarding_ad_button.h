#pragma once
#include "game/ads/primary/ad_button.h"

class AdManager;

/// What the rewarded and the rewarded-interstitial buttons share: the reward event, raised only
/// on a reward, and the load and show through their format's calls on the primary manager.
class RewardingAdButton : public AdButton {
 public:
  fw::ActionList _onRewardGranted;
  void LoadAd() override;
  void DisplayAd() override;

 protected:
  /// The manager's calls of one rewarded format.
  struct FormatCalls {
    void (AdManager::*load)(int, AdAction, AdAction, AdAction);
    void (AdManager::*display)(int, bool, AdAction, AdAction, AdAction, AdAction, AdAction);
    void (AdManager::*instant)(int, AdAction, AdAction, AdAction, AdAction, AdAction, AdAction, AdAction, AdAction);
  };
  explicit RewardingAdButton(const FormatCalls& calls) : m_calls(calls) {}

  template <class D>
  static void DescribeRewardingButton(fw::TypeBuilder<D>& t) {
    DescribeButton(t);
    t.template Field<fw::ActionList>("_onRewardGranted", &RewardingAdButton::_onRewardGranted)
        .Method("LoadAd", &RewardingAdButton::LoadAd)
        .Method("DisplayAd", &RewardingAdButton::DisplayAd);
  }

 private:
  AdAction RaiseReward();
  FormatCalls m_calls;
};
