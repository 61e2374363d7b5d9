#pragma once
#include "game/ads/primary/primary_full_screen_pool.h"

/// The primary network's app-open pool: after every showing it loads the next unit, a loaded
/// ad is replaced after four hours, banners of both networks are hidden while its ad is on
/// screen, and it shows itself when the application returns to the foreground (unless
/// restricted, or the other network is the app-open main network).
class AppOpenedAd final : public PrimaryFullScreenPool {
  FW_COMPONENT(AppOpenedAd)
 public:
  static constexpr const char* TEST_AD_ID = "ca-app-pub-0000000000000000/1000000004";
  bool RestrictBackgroundAppOpen = false;
  AdAction _onAdOpen, _onAdClose, _onViewSuccess, _onViewFail;

  static void Describe(fw::TypeBuilder<AppOpenedAd>& t);
  const PrimaryPoolTraits& traits() const override;
  void Start() override;
  void OnDestroy() override;

  void LoadAppOpenAd(int adIndex, bool reload, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                     AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {});
  void LoadAppOpenAdAuto() { LoadAppOpenAd(-1, true); }
  void LoadAppOpenAdAtIndex(int adIndex) { LoadAppOpenAd(adIndex, true); }
  void ShowAppOpenAd(int adIndex, AdAction onShow = {}, AdAction onAdNotAvailable = {}, AdAction onViewFail = {}, AdAction onAdOpen = {},
                     AdAction onAdClose = {});
  void DestroyAppOpenAd(int adIndex, bool stopReloading) { Destroy(adIndex, stopReloading); }
  /// The application came back to the foreground.
  void OnForeground();

 protected:
  void OnUnitLoaded(int index) override;

 private:
  void LoadAppOpenUnit(int index, bool retry, bool reloadAfter, PrimaryAdCallbacks cb);
  void ShowAppOpenUnit(int index, AdAction onShow, AdAction onAdNotAvailable, AdAction onViewFail, AdAction onAdOpen, AdAction onAdClose);
  fw::Routine ClearAlreadyShowed();
  int m_listener = 0;
};
