#pragma once
#include <deque>
#include <memory>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"
#include "game/platform/ad_types.h"
#include "game/platform/primary_ad_sdk.h"

class BannerAd;
class NativeAd;
class InterstitiallAd;
class AppOpenedAd;
class InterstitialRewardedAd;
class RewardeddAd;
class AdMobInitialization;

/// The primary ad network's hub: starts the network (memory gate, connection wait, consent and
/// initialisation), queues load requests the network cannot serve yet, retries with back-off,
/// hands every ad result to the SDK's main-thread executor, and forwards each format to its
/// pool among its children. One per process; survives scene loads; a later copy destroys itself.
class AdManager : public fw::Component {
  FW_COMPONENT(AdManager)
 public:
  /// Hooks raised next to every callback of one format.
  struct AdEvents {
    fw::ActionList OnAdRequested, OnAdLoadSuccess, OnAdLoadFail, OnAdCalled, OnAdOpen, OnAdClose, OnAdViewSuccess, OnAdViewFail,
        OnRewardGranted;
  };

  int _minimumRamRequired = 1024;
  float _loadRequestsDelay = 1.0f;
  fw::ActionList _onAdNotAvailable;
  fw::ActionList _onInstantAdLoading;
  fw::ActionList _onInstantAdFinished;

  static inline fw::Ref<AdManager> Main;

  fw::Ref<AdMobInitialization> _adMobInit;
  fw::Ref<BannerAd> _bannerAd;
  fw::Ref<NativeAd> _nativeAd;
  fw::Ref<InterstitiallAd> _interstitiallAd;
  fw::Ref<RewardeddAd> _rewardeddAd;
  fw::Ref<InterstitialRewardedAd> _interstitialRewardedAd;
  fw::Ref<AppOpenedAd> _appOpenedAd;

  bool RewardedAdActive = false;
  bool InterstitialAdActive = false;
  bool RewardedInterstitialAdActive = false;
  bool _initialized = false;
  bool _gdprConcluded = false;

  AdEvents BannerAdEvents, InterstitialAdEvents, RewardedAdEvents, RewardedInterstitialAdEvents, AppOpenAdEvents;

  std::shared_ptr<const fw::WaitObject> _waitForInitialization;
  std::shared_ptr<const fw::WaitObject> _waitForGDPR;
  std::deque<AdAction> _adLoadRequests;

  static void Describe(fw::TypeBuilder<AdManager>& t);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Banners and native ads.
  void DisplayBannerAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                       AdAction onViewSuccess = {});
  void CollapsibleBannerAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                           AdAction onViewSuccess = {});
  void ToggleBannerAd(int adIndex, bool show);
  void SetBannerAdPosition(int adIndex, AdPosition position);
  void DestroyBannerAd(int adIndex, bool stopReloading);
  void LoadNativeAd(int adIndex, int optionsIndex, AdAction onLoadSuccess = {}, AdAction onLoadFail = {}, AdAction onViewSuccess = {});
  void ShowNativeAd(int adIndex, int templateIndex, AdAction onViewSuccess = {});
  void ToggleNativeAd(int adIndex, bool show);

  // Interstitials.
  void LoadInterstitialAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void LoadInterstitialAdOneTime(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void DisplayInterstitialAd(int adIndex, bool reload, AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                             AdAction onViewFail = {});
  void InstantInterstitialAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                             AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {});
  void StopInterstitialLoading(int adIndex);

  // Rewarded ads.
  void LoadRewardedAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void DisplayRewardedAd(int adIndex, bool reload, AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                         AdAction onViewFail = {}, AdAction onRewardGranted = {});
  void InstantRewardedAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                         AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {},
                         AdAction onRewardGranted = {});
  void StopRewardedLoading(int adIndex);

  // Rewarded interstitials.
  void LoadRewardedInterstitialAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {});
  void DisplayRewardedInterstitialAd(int adIndex, bool reload, AdAction onAdOpen = {}, AdAction onAdClose = {},
                                     AdAction onViewSuccess = {}, AdAction onViewFail = {}, AdAction onRewardGranted = {});
  void InstantRewardedInterstitialAd(int adIndex, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                                     AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {},
                                     AdAction onViewFail = {}, AdAction onRewardGranted = {});

  // App-open ads.
  void LoadAppOpenAd(int adIndex, bool reload, AdAction onAdRequested = {}, AdAction onLoadSuccess = {}, AdAction onLoadFail = {},
                     AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewSuccess = {}, AdAction onViewFail = {});
  void LoadAppOpenAdAtIndex(int adIndex);
  void ShowAppopenAd(int adIndex, AdAction onShow = {}, AdAction onAdNotAvailable = {}, AdAction onViewFail = {}, AdAction onAdOpen = {},
                     AdAction onAdClose = {});

  bool IsInterstitialAvailable(int adIndex) const;
  bool IsRewardedAvailable(int adIndex) const;
  bool IsRewardedInterstitialAvailable(int adIndex) const;
  bool IsAppOpenAvailable(int adIndex) const;
  bool IsBannerAvailable(int adIndex) const;
  bool IsNativeAvailable(int adIndex) const;

  bool CanShowAd() const;
  bool CanShowAppOpenAd() const { return !RewardedAdActive && !InterstitialAdActive && !RewardedInterstitialAdActive; }
  int LastRewardedAdIndex() const;
  void SetRestrictBackgroundAppOpen(bool restrict);

  /// Runs the callback on the main thread at the next frame update, through the SDK's
  /// main-thread executor. An empty callback is skipped.
  void BroadcastAdResult(AdAction adEvent);
  AdRequest GenerateAdRequest(bool collapsible, AdAction adRequestEvent);
  fw::RoutineHandle ReloadAd(float reloadDelay, AdAction reloadMethod, AdAction noConnectionCallback);
  void StopReloading(fw::RoutineHandle routine);
  /// Clears a pool's handle of its pending retry and stops that retry at the next frame update,
  /// on the main thread like the other ad results. A null handle is left as it is.
  void StopReloadingLater(fw::RoutineHandle& routine);

  /// The SDK this manager talks to (the platform's, unless a test set another before Awake).
  std::shared_ptr<PrimaryAdSdk> sdk;

 private:
  fw::Routine StartUp();
  fw::Routine Retry(float delay, AdAction reloadMethod, AdAction noConnectionCallback);
  bool Online() const;
  bool m_isMain = false;
};
