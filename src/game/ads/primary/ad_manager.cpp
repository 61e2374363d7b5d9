/*
 * Passes ad calls on to one pool component per format, found among the manager's children, once
 * the network is ready. StartUp checks memory and the SDK, waits for a connection, runs consent
 * and initialization, and then drains _adLoadRequests one at a time. Most load calls, and showing
 * or destroying a banner, are queued as closures while CanShowAd is false, and each closure calls
 * the same method again later. Full-screen show calls are not queued: a late ad would appear out
 * of place, so they return or report that none is available. Pools come back through ReloadAd for
 * delayed retries.
 */
#include "game/ads/primary/ad_manager.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ads/ads_device.h"
#include "game/ads/connection_detector.h"
#include "game/ads/primary/ad_mob_initialization.h"
#include "game/ads/primary/app_opened_ad.h"
#include "game/ads/primary/banner_ad.h"
#include "game/ads/primary/interstitial_rewarded_ad.h"
#include "game/ads/primary/interstitiall_ad.h"
#include "game/ads/primary/native_ad.h"
#include "game/ads/primary/rewardedd_ad.h"
#include "game/platform/platform_services.h"

namespace {
// Wraps a predicate as a wait object that can be shared between routines; true means keep waiting.
class FlagWait final : public fw::WaitObject {
 public:
  explicit FlagWait(std::function<bool()> keepWaiting) : m_keep(std::move(keepWaiting)) {}
  bool KeepWaiting() const override { return m_keep(); }

 private:
  std::function<bool()> m_keep;
};
}  // namespace

void AdManager::Describe(fw::TypeBuilder<AdManager>& t) {
  t.Field("_minimumRamRequired", &AdManager::_minimumRamRequired)
      .Field("_loadRequestsDelay", &AdManager::_loadRequestsDelay)
      .Field("_onAdNotAvailable", &AdManager::_onAdNotAvailable)
      .Field("_onInstantAdLoading", &AdManager::_onInstantAdLoading)
      .Field("_onInstantAdFinished", &AdManager::_onInstantAdFinished)
      .Method("LoadAppOpenAdAtIndex", &AdManager::LoadAppOpenAdAtIndex)
      .ExecutionOrder(-100);
}
FW_REGISTER_COMPONENT(AdManager)

void AdManager::Awake() {
  // A duplicate leaves before m_isMain is set, so its Start does nothing even if it runs before
  // the object is gone, and a second start-up never begins.
  if (Main.IsValid() && Main.Get() != this) {
    gameObject()->world().Destroy(gameObject());
    return;
  }
  Main = this;
  m_isMain = true;
  // An SDK assigned before Awake is kept, which lets a caller supply its own.
  if (!sdk) sdk = Platform().primaryAds;
  fw::GameObject* go = gameObject();
  // A format with no component among the children leaves its reference null, and the methods for
  // that format then return without acting.
  _bannerAd = go->GetComponentInChildren<BannerAd>(true);
  _nativeAd = go->GetComponentInChildren<NativeAd>(true);
  _interstitiallAd = go->GetComponentInChildren<InterstitiallAd>(true);
  _appOpenedAd = go->GetComponentInChildren<AppOpenedAd>(true);
  _interstitialRewardedAd = go->GetComponentInChildren<InterstitialRewardedAd>(true);
  _rewardeddAd = go->GetComponentInChildren<RewardeddAd>(true);
  _adMobInit = go->GetComponentInChildren<AdMobInitialization>(true);
  fw::Ref<AdManager> self(this);
  // Once the manager is gone these waits go on rather than end, so a waiting routine never takes a
  // destroyed manager for an initialized one.
  _waitForInitialization = std::make_shared<FlagWait>([self] { return !self.IsValid() || !self->_initialized; });
  _waitForGDPR = std::make_shared<FlagWait>([self] { return !self.IsValid() || !self->_gdprConcluded; });
  go->dontDestroyOnLoad = true;
}

void AdManager::Start() {
  if (!m_isMain) return;
  StartRoutine(StartUp());
}

void AdManager::OnDestroy() {
  if (Main.Get() == this) Main.Reset();
}

// A missing detector counts as offline, so no ads are served without one.
bool AdManager::Online() const {
  ConnectionDetector* d = ConnectionDetector::Main.Get();
  return d && d->Available();
}

bool AdManager::CanShowAd() const { return Online() && _initialized; }

// Runs for the life of the manager. An early exit leaves _initialized unset here, so load calls go
// on queueing and nothing drains them.
fw::Routine AdManager::StartUp() {
  int memory = AdsDevice::SystemMemoryMB();
  // A device with exactly the minimum passes.
  if (memory < _minimumRamRequired) {
    fw::Log::Warning("Admob - {} MB of memory is below the {} MB the network needs; ads stay off", memory, _minimumRamRequired);
    co_return;
  }
  if (!sdk) {
    fw::Log::Warning("Admob - no ad network SDK; ads stay off");
    co_return;
  }
  sdk->SetRaiseAdEventsOnMainThread(true);
  // Captures nothing and looks the detector up on each call, so copies held by the waits stay
  // valid even if the detector is replaced.
  auto online = [] {
    ConnectionDetector* d = ConnectionDetector::Main.Get();
    return d && d->Available();
  };
  co_await fw::WaitUntil(online);
  while (true) {
    // True on the first pass only; after a lost connection the outer loop comes back here with the
    // network already started and goes straight to the queue.
    if (!_initialized) {
      AdMobInitialization* init = _adMobInit.Get();
      if (!init) {
        fw::Log::Warning("Admob - no AdMobInitialization among the manager's children; the network is not started");
        co_return;
      }
      fw::Ref<AdManager> self(this);
      // Set before CheckGDPRConsent, so that a callback raised during that call is not missed.
      init->_initializationCallback = [self] {
        if (self.IsValid()) self->_initialized = true;
      };
      init->CheckGDPRConsent();
      // The child can be destroyed while this waits, so its validity is tested before the flag is
      // read.
      co_await fw::WaitUntil([this] { return !_adMobInit.IsValid() || _adMobInit->_gdprConcluded; });
      // Releases waits on _waitForGDPR. Consent and initialization are separate steps, so the
      // routine still waits for the callback above to set _initialized.
      _gdprConcluded = true;
      co_await fw::WaitOn(_waitForInitialization);
    }
    // The request loop: drained one request per pause while the network serves; a drop of the
    // connection sends the loop back through the start-up wait.
    while (true) {
      // The connection is tested here only when the queue is empty. Closures queued by the methods
      // below test CanShowAd themselves and go back into the queue if it fails.
      if (_adLoadRequests.empty()) {
        co_await fw::WaitUntil([online, this] { return !online() || !_adLoadRequests.empty(); });
        if (!online()) {
          co_await fw::WaitUntil(online);
          break;
        }
        continue;
      }
      // Taken out before it runs, because running it may push the same request onto the queue
      // again.
      AdAction request = std::move(_adLoadRequests.front());
      _adLoadRequests.pop_front();
      RunAction(request);
      // Spaces the requests out: with a delay of 2 s, three queued requests start at about 0, 2
      // and 4 s.
      co_await fw::WaitForSeconds(_loadRequestsDelay);
    }
  }
}

// Hands the callback to the SDK's update queue, or to the engine's main-thread queue when there is
// no SDK. Empty callbacks are dropped first, so neither queue receives something it cannot call.
void AdManager::BroadcastAdResult(AdAction adEvent) {
  if (!adEvent) return;
  if (sdk) sdk->ExecuteInUpdate(std::move(adEvent));
  else engine().mainThread().Post(std::move(adEvent));
}

// The event is handed over before the request is built, so it reports that a request is being
// made, not that the network has answered.
AdRequest AdManager::GenerateAdRequest(bool collapsible, AdAction adRequestEvent) {
  BroadcastAdResult(std::move(adRequestEvent));
  AdRequest request;
  if (collapsible) request.extras["collapsible"] = "bottom";
  return request;
}

// Readiness is judged after the delay, not when the retry was scheduled. Without a connection the
// reload moves to the queue, where StartUp picks it up, and the caller is told through
// noConnectionCallback.
fw::Routine AdManager::Retry(float delay, AdAction reloadMethod, AdAction noConnectionCallback) {
  co_await fw::WaitForSeconds(delay);
  if (CanShowAd()) {
    RunAction(reloadMethod);
  } else {
    _adLoadRequests.push_back(reloadMethod);
    RunAction(noConnectionCallback);
  }
}

// The handle covers the delay alone. Once a reload has moved to the queue, StopReloading no longer
// reaches it.
fw::RoutineHandle AdManager::ReloadAd(float reloadDelay, AdAction reloadMethod, AdAction noConnectionCallback) {
  return StartRoutine(Retry(reloadDelay, std::move(reloadMethod), std::move(noConnectionCallback)));
}

void AdManager::StopReloading(fw::RoutineHandle routine) {
  if (!routine.IsNull()) StopRoutine(routine);
}

// Clears the caller's handle at once but stops the routine through BroadcastAdResult. The copy
// keeps that stop aimed at the old routine even if the caller has stored a new handle by then.
void AdManager::StopReloadingLater(fw::RoutineHandle& routine) {
  if (routine.IsNull()) return;
  fw::RoutineHandle h = routine;
  routine = {};
  fw::Ref<AdManager> self(this);
  BroadcastAdResult([self, h] { if (self.IsValid()) self->StopReloading(h); });
}

// ---- Banners and native ads.

void AdManager::DisplayBannerAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail, AdAction onViewSuccess) {
  BannerAd* pool = _bannerAd.Get();
  // Tested before queueing, so a format without a pool never fills the queue with requests that
  // cannot be served.
  if (!pool) return;
  if (!CanShowAd()) {
    // Captures this directly, unlike the callbacks given to pools, because the queue is run by
    // this manager's own routine.
    _adLoadRequests.push_back([this, adIndex, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess] {
      DisplayBannerAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess);
    });
    return;
  }
  pool->LoadBannerAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess);
}

void AdManager::CollapsibleBannerAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail,
                                    AdAction onViewSuccess) {
  BannerAd* pool = _bannerAd.Get();
  // Not queued, unlike DisplayBannerAd: when the network is not ready the call is dropped and none
  // of the callbacks run.
  if (!pool || !CanShowAd()) return;
  pool->CollapsibleBannerAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess);
}

// Needs no connection, so a banner already on screen can still be hidden while offline.
void AdManager::ToggleBannerAd(int adIndex, bool show) {
  if (BannerAd* pool = _bannerAd.Get()) pool->ToggleBannerAd(adIndex, show);
}

void AdManager::SetBannerAdPosition(int adIndex, AdPosition position) {
  if (BannerAd* pool = _bannerAd.Get()) pool->SetBannerAdPosition(adIndex, position);
}

void AdManager::DestroyBannerAd(int adIndex, bool stopReloading) {
  BannerAd* pool = _bannerAd.Get();
  if (!pool) return;
  if (!CanShowAd()) {
    // Queued behind earlier requests, so a destroy that follows a queued display also runs after
    // it.
    _adLoadRequests.push_back([this, adIndex, stopReloading] { DestroyBannerAd(adIndex, stopReloading); });
    return;
  }
  pool->DestroyBannerAd(adIndex, stopReloading);
}

void AdManager::LoadNativeAd(int adIndex, int optionsIndex, AdAction onLoadSuccess, AdAction onLoadFail, AdAction onViewSuccess) {
  NativeAd* pool = _nativeAd.Get();
  if (!pool) return;
  if (!CanShowAd()) {
    _adLoadRequests.push_back([this, adIndex, optionsIndex, onLoadSuccess, onLoadFail, onViewSuccess] {
      LoadNativeAd(adIndex, optionsIndex, onLoadSuccess, onLoadFail, onViewSuccess);
    });
    return;
  }
  (void)onViewSuccess;
  pool->LoadNativeAd(adIndex, optionsIndex, {}, onLoadSuccess, onLoadFail);
}

void AdManager::ShowNativeAd(int adIndex, int templateIndex, AdAction onViewSuccess) {
  NativeAd* pool = _nativeAd.Get();
  // Dropped without a callback when not ready; only the load is queued.
  if (!pool || !CanShowAd()) return;
  pool->ShowNativeAd(adIndex, templateIndex, onViewSuccess);
}

void AdManager::ToggleNativeAd(int adIndex, bool show) {
  if (NativeAd* pool = _nativeAd.Get()) pool->ToggleNativeAd(adIndex, show);
}

// ---- Interstitials.

void AdManager::LoadInterstitialAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail) {
  InterstitiallAd* pool = _interstitiallAd.Get();
  if (!pool) return;
  if (!CanShowAd()) {
    // The closure comes back through this method, so readiness is tested again. If the connection
    // has dropped once more, the request returns to the end of the queue.
    _adLoadRequests.push_back([this, adIndex, onAdRequested, onLoadSuccess, onLoadFail] {
      LoadInterstitialAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail);
    });
    return;
  }
  pool->LoadInterstititalAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail);
}

// Goes to the pool without a readiness test and is never queued, so the pool decides what happens
// offline.
void AdManager::LoadInterstitialAdOneTime(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail) {
  if (InterstitiallAd* pool = _interstitiallAd.Get()) pool->LoadInterstititalAdOneTime(adIndex, onAdRequested, onLoadSuccess, onLoadFail);
}

void AdManager::DisplayInterstitialAd(int adIndex, bool reload, AdAction onAdOpen, AdAction onAdClose, AdAction onViewSuccess,
                                      AdAction onViewFail) {
  InterstitiallAd* pool = _interstitiallAd.Get();
  if (!pool) return;
  // Raised before the readiness test, so it counts the times an ad was asked for, not the times
  // one was shown.
  InterstitialAdEvents.OnAdCalled.Invoke();
  // No callback runs on this path, not even onViewFail, so a caller must not wait for one before
  // going on.
  if (!CanShowAd()) return;
  pool->ShowInterstitialAd(adIndex, reload, onAdOpen, onAdClose, onViewSuccess, onViewFail);
}

void AdManager::InstantInterstitialAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail, AdAction onAdOpen,
                                      AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail) {
  InterstitiallAd* pool = _interstitiallAd.Get();
  if (!pool) return;
  InterstitialAdEvents.OnAdCalled.Invoke();
  if (!CanShowAd()) return;
  // Raised after the readiness test, so a loading display opened by it is not left waiting for an
  // ad that was never requested.
  _onInstantAdLoading.Invoke();
  fw::Ref<AdManager> self(this);
  // Attached to load failure, close and view failure, the ways an instant ad can end. Load success
  // is left out because the showing still follows.
  AdAction finished = [self] { if (self.IsValid()) self->_onInstantAdFinished.Invoke(); };
  pool->InstantInterstitial(adIndex, onAdRequested, onLoadSuccess, Then(onLoadFail, finished), onAdOpen, Then(onAdClose, finished),
                            onViewSuccess, Then(onViewFail, finished));
}

// Acts on the pool's retries; a load still waiting in _adLoadRequests stays there.
void AdManager::StopInterstitialLoading(int adIndex) {
  if (InterstitiallAd* pool = _interstitiallAd.Get()) pool->ResetInterstitialAdRetries(adIndex);
}

// ---- Rewarded.

void AdManager::LoadRewardedAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail) {
  RewardeddAd* pool = _rewardeddAd.Get();
  if (!pool) return;
  if (!CanShowAd()) {
    _adLoadRequests.push_back([this, adIndex, onAdRequested, onLoadSuccess, onLoadFail] {
      LoadRewardedAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail);
    });
    return;
  }
  pool->LoadRewardedAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail);
}

void AdManager::DisplayRewardedAd(int adIndex, bool reload, AdAction onAdOpen, AdAction onAdClose, AdAction onViewSuccess,
                                  AdAction onViewFail, AdAction onRewardGranted) {
  RewardeddAd* pool = _rewardeddAd.Get();
  if (!pool) return;
  RewardedAdEvents.OnAdCalled.Invoke();
  // A player asking for a reward expects an answer, so both being offline and having no loaded ad
  // raise _onAdNotAvailable. The caller's onViewFail is not run on this path.
  if (!CanShowAd() || !pool->IsAdAvailable(adIndex)) {
    _onAdNotAvailable.Invoke();
    return;
  }
  // A show that fails later raises the same event in addition to the caller's onViewFail. The Ref
  // guards against a callback that arrives after the manager is gone.
  fw::Ref<AdManager> self(this);
  pool->ShowRewardedAd(adIndex, reload, onAdOpen, onAdClose, onViewSuccess,
                       Then(onViewFail, [self] { if (self.IsValid()) self->_onAdNotAvailable.Invoke(); }), onRewardGranted);
}

void AdManager::InstantRewardedAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail, AdAction onAdOpen,
                                  AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail, AdAction onRewardGranted) {
  RewardeddAd* pool = _rewardeddAd.Get();
  if (!pool) return;
  RewardedAdEvents.OnAdCalled.Invoke();
  // There is no IsAdAvailable test here, because the ad is loaded as part of this call.
  if (!CanShowAd()) {
    _onAdNotAvailable.Invoke();
    return;
  }
  _onInstantAdLoading.Invoke();
  fw::Ref<AdManager> self(this);
  AdAction finished = [self] { if (self.IsValid()) self->_onInstantAdFinished.Invoke(); };
  AdAction notAvailable = [self] { if (self.IsValid()) self->_onAdNotAvailable.Invoke(); };
  // Load and view failures raise both the finished and the not-available event, while a normal
  // close raises just the finished one.
  pool->InstantRewarded(adIndex, onAdRequested, onLoadSuccess, Then(Then(onLoadFail, finished), notAvailable), onAdOpen,
                        Then(onAdClose, finished), onViewSuccess, Then(Then(onViewFail, finished), notAvailable), onRewardGranted);
}

// Uses the pool's destroy call, where StopInterstitialLoading resets the retries instead.
void AdManager::StopRewardedLoading(int adIndex) {
  if (RewardeddAd* pool = _rewardeddAd.Get()) pool->DestroyRewardedAd(adIndex, true);
}

// ---- Rewarded interstitials.

void AdManager::LoadRewardedInterstitialAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail) {
  InterstitialRewardedAd* pool = _interstitialRewardedAd.Get();
  if (!pool) return;
  if (!CanShowAd()) {
    _adLoadRequests.push_back([this, adIndex, onAdRequested, onLoadSuccess, onLoadFail] {
      LoadRewardedInterstitialAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail);
    });
    return;
  }
  pool->LoadRewardedInterstitialAd(adIndex, onAdRequested, onLoadSuccess, onLoadFail);
}

void AdManager::DisplayRewardedInterstitialAd(int adIndex, bool reload, AdAction onAdOpen, AdAction onAdClose, AdAction onViewSuccess,
                                              AdAction onViewFail, AdAction onRewardGranted) {
  InterstitialRewardedAd* pool = _interstitialRewardedAd.Get();
  if (!pool) return;
  RewardedInterstitialAdEvents.OnAdCalled.Invoke();
  // Follows the same rule as DisplayRewardedAd: offline or nothing loaded raises _onAdNotAvailable
  // and skips the pool.
  if (!CanShowAd() || !pool->IsAdAvailable(adIndex)) {
    _onAdNotAvailable.Invoke();
    return;
  }
  fw::Ref<AdManager> self(this);
  pool->ShowRewardedInterstitialAd(adIndex, reload, onAdOpen, onAdClose, onViewSuccess,
                                   Then(onViewFail, [self] { if (self.IsValid()) self->_onAdNotAvailable.Invoke(); }), onRewardGranted);
}

void AdManager::InstantRewardedInterstitialAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail,
                                              AdAction onAdOpen, AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail,
                                              AdAction onRewardGranted) {
  InterstitialRewardedAd* pool = _interstitialRewardedAd.Get();
  if (!pool) return;
  RewardedInterstitialAdEvents.OnAdCalled.Invoke();
  // On this path OnAdCalled is the one event raised, and none of the callbacks run.
  if (!CanShowAd()) return;
  _onInstantAdLoading.Invoke();
  fw::Ref<AdManager> self(this);
  AdAction finished = [self] { if (self.IsValid()) self->_onInstantAdFinished.Invoke(); };
  AdAction notAvailable = [self] { if (self.IsValid()) self->_onAdNotAvailable.Invoke(); };
  pool->InstantRewardedInterstitial(adIndex, onAdRequested, onLoadSuccess, Then(Then(onLoadFail, finished), notAvailable), onAdOpen,
                                    Then(onAdClose, finished), onViewSuccess, Then(Then(onViewFail, finished), notAvailable),
                                    onRewardGranted);
}

// ---- App-open.

void AdManager::LoadAppOpenAd(int adIndex, bool reload, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail,
                              AdAction onAdOpen, AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail) {
  AppOpenedAd* pool = _appOpenedAd.Get();
  if (!pool) return;
  if (!CanShowAd()) {
    // Copies the arguments, since the closure outlives this call. The show callbacks travel with
    // the load and reach the pool when the request is finally served.
    _adLoadRequests.push_back([=, this] {
      LoadAppOpenAd(adIndex, reload, onAdRequested, onLoadSuccess, onLoadFail, onAdOpen, onAdClose, onViewSuccess, onViewFail);
    });
    return;
  }
  pool->LoadAppOpenAd(adIndex, reload, onAdRequested, onLoadSuccess, onLoadFail, onAdOpen, onAdClose, onViewSuccess, onViewFail);
}

// The form registered in Describe: reloading is on and the callbacks keep their defaults.
void AdManager::LoadAppOpenAdAtIndex(int adIndex) { LoadAppOpenAd(adIndex, true); }

void AdManager::ShowAppopenAd(int adIndex, AdAction onShow, AdAction onAdNotAvailable, AdAction onViewFail, AdAction onAdOpen,
                              AdAction onAdClose) {
  AppOpenedAd* pool = _appOpenedAd.Get();
  // onAdNotAvailable is handled by the pool, so it does not run when this returns early.
  if (!pool || !CanShowAd()) return;
  pool->ShowAppOpenAd(adIndex, onShow, onAdNotAvailable, onViewFail, onAdOpen, onAdClose);
}

// Asks the pool alone, as do the queries below. An ad loaded before the connection dropped can
// still count as available here while CanShowAd is false, so test both before relying on a show.
bool AdManager::IsInterstitialAvailable(int adIndex) const {
  const InterstitiallAd* p = _interstitiallAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool AdManager::IsRewardedAvailable(int adIndex) const {
  const RewardeddAd* p = _rewardeddAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool AdManager::IsRewardedInterstitialAvailable(int adIndex) const {
  const InterstitialRewardedAd* p = _interstitialRewardedAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool AdManager::IsAppOpenAvailable(int adIndex) const {
  const AppOpenedAd* p = _appOpenedAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool AdManager::IsBannerAvailable(int adIndex) const {
  const BannerAd* p = _bannerAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool AdManager::IsNativeAvailable(int adIndex) const {
  const NativeAd* p = _nativeAd.Get();
  return p && p->IsAdAvailable(adIndex);
}

// Gives 0 without a pool, which cannot be told apart from a real index 0.
int AdManager::LastRewardedAdIndex() const {
  const RewardeddAd* p = _rewardeddAd.Get();
  return p ? p->_lastAdIndex : 0;
}

void AdManager::SetRestrictBackgroundAppOpen(bool restrict) {
  // Looks the pool up again because this may be called before Awake has filled the reference; the
  // setting would otherwise be lost.
  if (!_appOpenedAd.IsValid()) _appOpenedAd = gameObject()->GetComponentInChildren<AppOpenedAd>(true);
  if (AppOpenedAd* p = _appOpenedAd.Get()) p->RestrictBackgroundAppOpen = restrict;
}
