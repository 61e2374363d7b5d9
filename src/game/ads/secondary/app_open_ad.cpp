/*
 * Takes the secondary network's app-open ads from load to close. A load stores its callbacks in
 * the unit, OnLoaded records the unit in _loadedAdIndex, ShowAppOpenAd shows that unit, and
 * OnHidden or OnDisplayFailed ends the showing and reloads if asked. The unit's loading and
 * showing flags decide which events count. The manager's _alreadyShowedAd is set on show and
 * cleared half a second after the end, which keeps OnApplicationPause from opening another ad
 * meanwhile.
 */
#include "game/ads/secondary/app_open_ad.h"

#include "engine/core/log.h"
#include "game/ads/ads_manager.h"
#include "game/ads/secondary/applovin_manager.h"

void AppOpenAd::Describe(fw::TypeBuilder<AppOpenAd>& t) {
  DescribePool(t, "_appOpenAdUnits");
  t.Field("_onAppOpenAdOpen", &AppOpenAd::_onAppOpenAdOpen)
      .Field("_onAppOpenAdClose", &AppOpenAd::_onAppOpenAdClose)
      .Field("RestrictBackgroundAppOpen", &AppOpenAd::RestrictBackgroundAppOpen)
      .Method("LoadAppOpenAdAuto", &AppOpenAd::LoadAppOpenAdAuto)
      .Method("LoadAppOpenAtIndex", &AppOpenAd::LoadAppOpenAtIndex);
}
FW_REGISTER_COMPONENT(AppOpenAd)

const SecondaryPoolTraits& AppOpenAd::traits() const {
  // The initialisers are positional, so they must keep the member order of SecondaryPoolTraits;
  // two swapped texts would still compile and mislabel the log.
  static const SecondaryPoolTraits t{AdFormat::AppOpen,
                                     "Applovin - Loading AppOpen ad at index : ",
                                     "Applovin - AppOpen ad at index : ",
                                     "Applovin - AppOpen ad loaded at index : ",
                                     "Applovin - AppOpen ad failed to load at index : ",
                                     "Applovin - Showing AppOpen ad at index : ",
                                     "Applovin - AppOpen ad not ready at index : ",
                                     "Applovin - AppOpen ad displayed at index : ",
                                     "Applovin - AppOpen ad failed to display at index : ",
                                     "Applovin - AppOpen ad closed at index : ",
                                     "",
                                     "AppOpen ad paid at index : ",
                                     "",
                                     false};
  return t;
}

void AppOpenAd::LoadAppOpenAd(int adIndex, bool reloadAppOpenAdOnLoadFail, bool reloadAppOpenAdOnComplete, AdAction onLoadSuccess,
                              AdAction onLoadFail, AdAction onViewSuccess, AdAction onViewFail, AdAction onClosed) {
  EnsureInitialized();
  // Must come before the cast below, which would turn a negative index such as -1 into a huge one.
  if (!ValidIndex(adIndex, "load")) return;
  auto& u = _adUnits[static_cast<size_t>(adIndex)];
  // Kept in the unit because the ad is shown later, by a call that brings no view or close
  // callbacks.
  u._onViewSuccess = std::move(onViewSuccess);
  u._onViewFail = std::move(onViewFail);
  u._onClosed = std::move(onClosed);
  u._reloadOnComplete = reloadAppOpenAdOnComplete;
  Load(adIndex, reloadAppOpenAdOnLoadFail, std::move(onLoadSuccess), std::move(onLoadFail));
}

void AppOpenAd::OnLoaded(int index) {
  auto& u = _adUnits[static_cast<size_t>(index)];
  // Drops a load event for a unit that is not loading, such as a repeated one.
  if (!u.loading) return;
  u.loading = false;
  fw::Log::Debug("{}{}", traits().loaded, UnitText(index));
  ResetUnit(index);
  RunAction(u._onLoadSuccess);
  // The latest load replaces the earlier one: after unit 0 and then unit 2 have loaded, this is
  // set to 2.
  _loadedAdIndex = index;
  if (_autoLoad) ResetPool();
}

fw::Routine AppOpenAd::ClearAlreadyShowed() {
  // An ad closed at 10.0 s keeps the flag until about 10.5 s, so a return to the foreground at
  // 10.3 s shows nothing, while one at 10.6 s is no longer held back by it.
  co_await fw::WaitForSeconds(0.5f);
  if (ApplovinManager* m = ApplovinManager::Main.Get()) m->_alreadyShowedAd = false;
}

void AppOpenAd::ShowAppOpenAd(AdAction onAdNotAvailable) {
  fw::Log::Debug("Applovin - AppOpen Initizlied{}", _initialized ? "True" : "False");
  if (!_initialized) return;
  ApplovinManager* m = ApplovinManager::Main.Get();
  int i = _loadedAdIndex;
  if (m && IsAdAvailable(i) && !m->RewardedAdActive && !m->InterstitialAdActive) {
    m->_alreadyShowedAd = true;
    _onAppOpenAdOpen.Invoke();
    auto& u = _adUnits[static_cast<size_t>(i)];
    // Set before ShowUnit, because OnHidden and OnDisplayFailed ignore a unit that is not showing;
    // a failure reported at once would otherwise be lost.
    u.showing = true;
    m->ToggleMrecBannerAd(-1, false);
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ToggleBanner(AD_TYPE::APPLOVIN, -1, false);
    ShowUnit(i);
    WatchShowing(i);
    fw::Log::Debug("Applovin - Showing AppOpen ad at index : {}", UnitText(i));
    return;
  }
  RunAction(onAdNotAvailable);
  fw::Log::Warning("Applovin - AppOpen ad not ready at index : {}", UnitText(i));
}

void AppOpenAd::OnDisplayed(int index) {
  fw::Log::Debug("{}{}", traits().displayed, UnitText(index));
  auto& u = _adUnits[static_cast<size_t>(index)];
  RunAction(u._onViewSuccess);
  // Repeats the hiding done by ShowAppOpenAd, which covers a banner turned on between the request
  // and the display.
  if (ApplovinManager* m = ApplovinManager::Main.Get()) m->ToggleMrecBannerAd(-1, false);
  if (AdsManager* ads = AdsManager::Instance.Get()) ads->ToggleBanner(AD_TYPE::APPLOVIN, -1, false);
}

void AppOpenAd::OnDisplayFailed(int index) {
  auto& u = _adUnits[static_cast<size_t>(index)];
  if (!u.showing) return;
  // Cleared first, so a second end event for the same showing is dropped and the close event is
  // not raised twice.
  u.showing = false;
  // Raised on failure too, because ShowAppOpenAd has already raised the open event.
  _onAppOpenAdClose.Invoke();
  if (u._reloadOnComplete) LoadUnit(index);
  RunAction(u._onViewFail);
  if (ApplovinManager* m = ApplovinManager::Main.Get()) m->ToggleBannerAd(-1, true);
  if (AdsManager* ads = AdsManager::Instance.Get()) ads->ToggleBanner(AD_TYPE::APPLOVIN, -1, true);
  if (_autoLoad) LoadAuto();
  StartRoutine(ClearAlreadyShowed());
}

void AppOpenAd::OnHidden(int index) {
  auto& u = _adUnits[static_cast<size_t>(index)];
  if (!u.showing) return;
  u.showing = false;
  _onAppOpenAdClose.Invoke();
  fw::Log::Debug("{}{}", traits().closed, UnitText(index));
  if (u._reloadOnComplete) LoadUnit(index);
  RunAction(u._onClosed);
  if (AdsManager* ads = AdsManager::Instance.Get()) ads->ToggleBanner(AD_TYPE::APPLOVIN, -1, true);
  if (_autoLoad) LoadAuto();
  StartRoutine(ClearAlreadyShowed());
}

void AppOpenAd::OnApplicationPause(bool paused) {
  if (paused) return;
  ApplovinManager* m = ApplovinManager::Main.Get();
  AdsManager* ads = AdsManager::Instance.Get();
  // The null tests must stay ahead of the flags, which are read through m and ads.
  if (RestrictBackgroundAppOpen || !m || !ads || m->RewardedAdActive || m->InterstitialAdActive || m->_alreadyShowedAd ||
      ads->Appopen_Type.Main_Ad != AD_TYPE::APPLOVIN)
    return;
  fw::Log::Debug("AppOpen Auto Showing on Start");
  ads->Show_AppOpen();
}
