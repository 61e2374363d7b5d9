#include "game/ads/primary/rewarded_interstitial_ad_button.h"

#include "game/ads/primary/ad_manager.h"

namespace {
template <class B>
AdAction RaiseReward(B* button) {
  fw::Ref<B> self(button);
  return [self] {
    if (B* me = self.Get()) me->_onRewardGranted.Invoke();
  };
}
}  // namespace

void RewardedInterstitialAdButton::Describe(fw::TypeBuilder<RewardedInterstitialAdButton>& t) {
  DescribeButton(t);
  t.Field("_onRewardGranted", &RewardedInterstitialAdButton::_onRewardGranted)
      .Method("LoadAd", &RewardedInterstitialAdButton::LoadAd)
      .Method("DisplayAd", &RewardedInterstitialAdButton::DisplayAd);
}
FW_REGISTER_COMPONENT(RewardedInterstitialAdButton)

void RewardedInterstitialAdButton::LoadAd() {
  if (AdManager* m = AdManager::Main.Get())
    m->LoadRewardedInterstitialAd(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess), Raise(&AdButton::_onLoadFail));
}

void RewardedInterstitialAdButton::DisplayAd() {
  AdManager* m = AdManager::Main.Get();
  if (!m) return;
  if (_loadingType == LoadingTypes::Instant)
    m->InstantRewardedInterstitialAd(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess),
                                     Raise(&AdButton::_onLoadFail), Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose),
                                     Raise(&AdButton::_onViewSuccess), Raise(&AdButton::_onViewFail), RaiseReward(this));
  else
    m->DisplayRewardedInterstitialAd(_adIndex, _reload, Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose),
                                     Raise(&AdButton::_onViewSuccess), Raise(&AdButton::_onViewFail), RaiseReward(this));
}
