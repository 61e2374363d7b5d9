/*
 * Forwards a button's load and display requests to AdManager, with the button's own events wrapped
 * by Raise as callbacks, and does nothing while no manager exists.
 */
#include "game/ads/primary/interstitial_ad_button.h"

#include "game/ads/primary/ad_manager.h"

void InterstitialAdButton::Describe(fw::TypeBuilder<InterstitialAdButton>& t) {
  DescribeButton(t);
  t.Method("LoadAd", &InterstitialAdButton::LoadAd).Method("DisplayAd", &InterstitialAdButton::DisplayAd);
}
FW_REGISTER_COMPONENT(InterstitialAdButton)

void InterstitialAdButton::LoadAd() {
  if (AdManager* m = AdManager::Main.Get())
    m->LoadInterstitialAd(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess), Raise(&AdButton::_onLoadFail));
}

void InterstitialAdButton::DisplayAd() {
  AdManager* m = AdManager::Main.Get();
  if (!m) return;
  // The Instant call covers loading as well as showing, so it also takes the three load events.
  // Other loading types pass _reload instead and get no load events here, since LoadAd supplies
  // those.
  if (_loadingType == LoadingTypes::Instant)
    m->InstantInterstitialAd(_adIndex, Raise(&AdButton::_onAdRequested), Raise(&AdButton::_onLoadSuccess), Raise(&AdButton::_onLoadFail),
                             Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose), Raise(&AdButton::_onViewSuccess),
                             Raise(&AdButton::_onViewFail));
  else
    m->DisplayInterstitialAd(_adIndex, _reload, Raise(&AdButton::_onAdOpen), Raise(&AdButton::_onAdClose), Raise(&AdButton::_onViewSuccess),
                             Raise(&AdButton::_onViewFail));
}

