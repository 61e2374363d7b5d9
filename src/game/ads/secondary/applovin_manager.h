/*
 * Holds the state that the secondary network's pools share and the calls through which other code
 * reaches them. Per-format calls go to the pools through the Refs that Awake fills, ReloadAd and
 * StopReloading start and cancel delayed retries, and the public flags let one format see what
 * another is doing. StartUp sets the network going and then serves _adLoadRequests in order, so
 * that queue and _initialized tie the public calls to the private routine.
 */
#pragma once
#include <deque>
#include <memory>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"
#include "game/platform/secondary_ad_sdk.h"

// Forward declarations are enough because only Refs to these types are held here;
// applovin_manager.cpp includes the headers it calls into.
class AppLovinInitialization;
class BannerrAd;
class MRecBannerAd;
class InterstitialAd;
class RewardedAd;
class AppOpenAd;

/// The secondary mediation network's hub: memory gate, connection wait, initialisation,
/// the queue of requests it cannot serve yet, the retry routine, and per-format operations
/// forwarded to the pools among its children. One per process; survives scene loads.
class ApplovinManager : public fw::Component {
  FW_COMPONENT(ApplovinManager)
 public:
  float _delayBetweenLoadRequests = 1.0f;
  fw::ActionList _onAdNotAvailable;
  // Set in Awake and cleared in OnDestroy, so users must expect null outside that span.
  static inline fw::Ref<ApplovinManager> Main;
  fw::Ref<AppLovinInitialization> _appLovinInit;
  fw::Ref<BannerrAd> _bannerAd;
  fw::Ref<MRecBannerAd> _mRecBannerAd;
  fw::Ref<InterstitialAd> _interstitialAd;
  fw::Ref<RewardedAd> _rewardedAd;
  fw::Ref<AppOpenAd> _appOpenAd;
  // While this or InterstitialAdActive is set, AppOpenAd shows no ad.
  bool RewardedAdActive = false;
  bool InterstitialAdActive = false;
  // Set by the callback that StartUp gives to AppLovinInitialization::Init. A lost connection does
  // not clear it, which is why CanLoadAd tests both.
  bool _initialized = false;
  // Set by AppOpenAd when it shows an ad and cleared half a second after that ad ends.
  bool _alreadyShowedAd = false;
  std::deque<AdAction> _adLoadRequests;
  /// Devices with less memory never start the SDK.
  int minimumRamRequired = 1100;

  // Awake takes the platform's SDK only when this is empty, so one assigned earlier is kept. If it
  // is still null, StartUp gives up.
  std::shared_ptr<SecondaryAdSdk> sdk;

  static void Describe(fw::TypeBuilder<ApplovinManager>& t);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void LoadBannerAd(int adIndex, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void DisplayBannerAd(int adIndex);
  void ToggleBannerAd(int adIndex, bool show);
  void DestroyBannerAd(int adIndex, bool stopReloading);
  void LoadMrecBannerAd(int adIndex, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void DisplayMrecBannerAd(int adIndex);
  void ToggleMrecBannerAd(int adIndex, bool show);
  void DestroyMRecBannerAd(int adIndex, bool stopReloading);
  void LoadInterstitialAd(int adIndex, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void LoadInterstitialAdOneTime(int adIndex, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void DisplayInterstitialAd(int adIndex, bool reload, AdAction onAdClose = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {},
                             AdAction onRewardGranted = {});
  void StopInterstitialLoading(int adIndex);
  void LoadRewardedAd(int adIndex, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void DisplayRewardedAd(int adIndex, int fallbackAdIndex, bool reload, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                         AdAction onViewFail = {}, AdAction onRewardGranted = {});
  void StopRewardedLoading(int adIndex);
  void LoadAppOpenAd(int adIndex, bool reloadAppOpenAdOnLoadFail, bool reloadAppOpenAdOnComplete, AdAction onLoadSuccess = {},
                     AdAction onLoadFail = {}, AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                     AdAction onViewFail = {});
  void LoadAppOpenAdAtIndex(int adIndex);
  void ShowAppOpen(AdAction onAppOpenAdNotAvailable = {});

  bool IsInterstitialAvailable(int adIndex) const;
  bool IsRewardedAvailable(int adIndex) const;
  bool IsAppOpenAvailable(int adIndex) const;
  bool IsBannerAvailable(int adIndex) const;
  bool IsMrecAvailable(int adIndex) const;

  // Does not test the connection, unlike CanLoadAd.
  bool CanShowAd() const { return _initialized; }
  bool CanLoadAd() const;
  bool CanShowAppOpenAd() const { return !RewardedAdActive && !InterstitialAdActive; }
  bool RestrictBackgroundAppOpen();
  void SetRestrictBackgroundAppOpen(bool restrict);

  // The returned handle can be given to StopReloading, which ignores a null one.
  fw::RoutineHandle ReloadAd(float reloadDelay, AdAction reloadMethod, AdAction noConnectionCallback);
  void StopReloading(fw::RoutineHandle routine);

 private:
  fw::Routine StartUp();
  fw::Routine Retry(float delay, AdAction reloadMethod, AdAction noConnectionCallback);
  bool m_isMain = false;
};
