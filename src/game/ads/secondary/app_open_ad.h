#pragma once
#include "engine/core/action_list.h"
#include "game/ads/secondary/secondary_full_screen_pool.h"

/// The secondary network's app-open pool: hides the banners while its ad is on screen and
/// shows an ad when the application returns to the foreground, unless restricted, another
/// full-screen ad is up, an app-open ad was just shown, or the primary network is the app-open
/// main network.
class AppOpenAd final : public SecondaryFullScreenPool {
  FW_COMPONENT(AppOpenAd)
 public:
  fw::ActionList _onAppOpenAdOpen;
  fw::ActionList _onAppOpenAdClose;
  bool RestrictBackgroundAppOpen = false;

  static void Describe(fw::TypeBuilder<AppOpenAd>& t);
  const SecondaryPoolTraits& traits() const override;
  void OnApplicationPause(bool paused) override;

  void LoadAppOpenAd(int adIndex, bool reloadAppOpenAdOnLoadFail, bool reloadAppOpenAdOnComplete, AdAction onLoadSuccess = {},
                     AdAction onLoadFail = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {}, AdAction onClosed = {});
  void LoadAppOpenAdAuto() { LoadAuto(); }
  void LoadAppOpenAtIndex(int adIndex) { LoadAppOpenAd(adIndex, true, true); }
  void ShowAppOpenAd(AdAction onAdNotAvailable);

 protected:
  void OnLoaded(int index) override;
  void OnDisplayed(int index) override;
  void OnDisplayFailed(int index) override;
  void OnHidden(int index) override;

 private:
  fw::Routine ClearAlreadyShowed();
};
