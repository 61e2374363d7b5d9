/*
 * Turns a button's load and show into calls on the main AdManager through the member pointers in
 * m_calls, so one body serves more than one format. Without a manager both do nothing.
 */
#include "game/ads/primary/rewarding_ad_button.h"

#include "game/ads/primary/ad_manager.h"

AdAction RewardingAdButton::RaiseReward() {
  // A Ref rather than a bare pointer, because the reward can arrive after the button is destroyed;
  // Get then gives null.
  fw::Ref<RewardingAdButton> self(this);
  return [self] {
    if (RewardingAdButton* me = self.Get()) me->_onRewardGranted.Invoke();
  };
}

void RewardingAdButton::LoadAd() {
  if (AdManager* m = AdManager::Main.Get())
    (m->*m_calls.load)(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess), Raise(&AdButton::_onLoadFail));
}

void RewardingAdButton::DisplayAd() {
  AdManager* m = AdManager::Main.Get();
  if (!m) return;
  // An instant ad loads and shows in one call, so it takes the load callbacks too, and no _reload.
  if (_loadingType == LoadingTypes::Instant)
    (m->*m_calls.instant)(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess), Raise(&AdButton::_onLoadFail),
                          Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose), Raise(&AdButton::_onViewSuccess),
                          Raise(&AdButton::_onViewFail), RaiseReward());
  else
    (m->*m_calls.display)(_adIndex, _reload, Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose), Raise(&AdButton::_onViewSuccess),
                          Raise(&AdButton::_onViewFail), RaiseReward());
}
