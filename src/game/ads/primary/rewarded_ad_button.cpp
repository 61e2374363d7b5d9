#include "game/ads/primary/rewarded_ad_button.h"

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

void RewardedAdButton::Describe(fw::TypeBuilder<RewardedAdButton>& t) {
  DescribeButton(t);
  t.Field("_onRewardGranted", &RewardedAdButton::_onRewardGranted)
      .Method("LoadAd", &RewardedAdButton::LoadAd)
      .Method("DisplayAd", &RewardedAdButton::DisplayAd);
}
FW_REGISTER_COMPONENT(RewardedAdButton)

void RewardedAdButton::LoadAd() {
  if (AdManager* m = AdManager::Main.Get())
    m->LoadRewardedAd(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess), Raise(&AdButton::_onLoadFail));
}

void RewardedAdButton::DisplayAd() {
  AdManager* m = AdManager::Main.Get();
  if (!m) return;
  if (_loadingType == LoadingTypes::Instant)
    m->InstantRewardedAd(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess), Raise(&AdButton::_onLoadFail),
                         Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose), Raise(&AdButton::_onViewSuccess),
                         Raise(&AdButton::_onViewFail), RaiseReward(this));
  else
    m->DisplayRewardedAd(_adIndex, _reload, Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose), Raise(&AdButton::_onViewSuccess),
                         Raise(&AdButton::_onViewFail), RaiseReward(this));
}

