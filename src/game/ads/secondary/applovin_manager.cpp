/*
 * Coordinates the secondary ad network: the main manager starts the SDK, holds back requests until
 * it can serve them and forwards calls to the pools among its children. Awake claims Main and
 * finds the children, Start launches the StartUp routine, and once initialisation is reported that
 * routine serves _adLoadRequests one by one. Calls guarded by FW_QUEUE_UNLESS_READY wait in that
 * queue while the network is offline or not initialised, and so do retries that come due then.
 * Display calls for interstitial, rewarded and app-open ads are not queued.
 */
#include "game/ads/secondary/applovin_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ads/ads_device.h"
#include "game/ads/connection_detector.h"
#include "game/ads/secondary/app_lovin_initialization.h"
#include "game/ads/secondary/app_open_ad.h"
#include "game/ads/secondary/bannerr_ad.h"
#include "game/ads/secondary/interstitial_ad.h"
#include "game/ads/secondary/m_rec_banner_ad.h"
#include "game/ads/secondary/rewarded_ad.h"
#include "game/platform/platform_services.h"

void ApplovinManager::Describe(fw::TypeBuilder<ApplovinManager>& t) {
  t.Field("_delayBetweenLoadRequests", &ApplovinManager::_delayBetweenLoadRequests)
      .Field("_onAdNotAvailable", &ApplovinManager::_onAdNotAvailable)
      .Field("minimumRamRequired", &ApplovinManager::minimumRamRequired)
      .Method("LoadAppOpenAdAtIndex", &ApplovinManager::LoadAppOpenAdAtIndex)
      .Method("DisplayBannerAd", &ApplovinManager::DisplayBannerAd)
      .Method("DisplayMrecBannerAd", &ApplovinManager::DisplayMrecBannerAd)
      .ExecutionOrder(-100);
}
FW_REGISTER_COMPONENT(ApplovinManager)

void ApplovinManager::Awake() {
  // A second manager destroys its own object and leaves m_isMain false, so Start launches no
  // second routine for it.
  if (Main.IsValid() && Main.Get() != this) {
    gameObject()->world().Destroy(gameObject());
    return;
  }
  Main = this;
  m_isMain = true;
  if (!sdk) sdk = Platform().secondaryAds;
  fw::GameObject* go = gameObject();
  _appLovinInit = go->GetComponentInChildren<AppLovinInitialization>(true);
  _bannerAd = go->GetComponentInChildren<BannerrAd>(true);
  _mRecBannerAd = go->GetComponentInChildren<MRecBannerAd>(true);
  _interstitialAd = go->GetComponentInChildren<InterstitialAd>(true);
  _rewardedAd = go->GetComponentInChildren<RewardedAd>(true);
  _appOpenAd = go->GetComponentInChildren<AppOpenAd>(true);
  go->dontDestroyOnLoad = true;
}

void ApplovinManager::Start() {
  if (m_isMain) StartRoutine(StartUp());
}

void ApplovinManager::OnDestroy() {
  // A duplicate being destroyed must not clear the reference to the live main manager.
  if (Main.Get() == this) Main.Reset();
}

bool ApplovinManager::CanLoadAd() const {
  ConnectionDetector* d = ConnectionDetector::Main.Get();
  // Without a ConnectionDetector the answer is no, so guarded requests are queued rather than
  // sent.
  return d && d->Available() && _initialized;
}

fw::Routine ApplovinManager::StartUp() {
  int memory = AdsDevice::SystemMemoryMB();
  // With the default minimum of 1100, a 1024 MB device stops here and an 1100 MB one goes on.
  // After stopping, this routine never sets _initialized, so CanLoadAd stays false.
  if (memory < minimumRamRequired) {
    fw::Log::Warning("Applovin - {} MB of memory is below {} MB; the mediation network is not started", memory, minimumRamRequired);
    co_return;
  }
  if (!sdk) {
    fw::Log::Warning("Applovin - no mediation SDK; ads of this network stay off");
    co_return;
  }
  auto online = [] {
    ConnectionDetector* d = ConnectionDetector::Main.Get();
    return d && d->Available();
  };
  co_await fw::WaitUntil(online);
  if (AppLovinInitialization* init = _appLovinInit.Get()) {
    // The completion may come after the manager is destroyed, so the callback holds a Ref and
    // tests it.
    fw::Ref<ApplovinManager> self(this);
    init->Init([self] {
      if (self.IsValid()) self->_initialized = true;
    });
  } else {
    fw::Log::Warning("Applovin - no AppLovinInitialization among the manager's children; the network is not started");
    co_return;
  }
  // Init reports through its callback, which may run later, so the flag is awaited before a
  // request is taken.
  co_await fw::WaitUntil([this] { return _initialized; });
  while (true) {
    co_await fw::WaitUntil([this] { return !_adLoadRequests.empty(); });
    // A second wait, because the connection may be gone by the time a request arrives. The request
    // stays at the front of the queue meanwhile.
    co_await fw::WaitUntil(online);
    AdAction request = std::move(_adLoadRequests.front());
    // Removed before it runs, because running it may push requests, itself included, onto the same
    // queue.
    _adLoadRequests.pop_front();
    RunAction(request);
    // Spaces out the queue: with the 1-second default, three waiting requests start at about 0, 1
    // and 2 seconds.
    co_await fw::WaitForSeconds(_delayBetweenLoadRequests);
  }
}

fw::Routine ApplovinManager::Retry(float delay, AdAction reloadMethod, AdAction noConnectionCallback) {
  co_await fw::WaitForSeconds(delay);
  // Tested after the delay, so a connection lost during the wait counts. The reload then goes to
  // the queue, where StartUp serves it once the network is back, and the caller is told through
  // noConnectionCallback.
  if (CanLoadAd()) {
    RunAction(reloadMethod);
  } else {
    _adLoadRequests.push_back(reloadMethod);
    RunAction(noConnectionCallback);
  }
}

fw::RoutineHandle ApplovinManager::ReloadAd(float reloadDelay, AdAction reloadMethod, AdAction noConnectionCallback) {
  return StartRoutine(Retry(reloadDelay, std::move(reloadMethod), std::move(noConnectionCallback)));
}

// Cancels a retry that is still waiting out its delay. A reload that Retry has already moved to
// _adLoadRequests stays there.
void ApplovinManager::StopReloading(fw::RoutineHandle routine) {
  if (!routine.IsNull()) StopRoutine(routine);
}

// Queues a closure that calls the enclosing method again with copies of its arguments, then leaves
// that method. The argument must therefore name the enclosing method and pass its parameters
// unchanged. The repeated call takes the same test, so if the connection is lost again it goes to
// the back of the queue.
#define FW_QUEUE_UNLESS_READY(call)        \
  if (!CanLoadAd()) {                      \
    _adLoadRequests.push_back([=, this] { call; }); \
    return;                                \
  }

void ApplovinManager::LoadBannerAd(int adIndex, AdAction onLoadSuccess, AdAction onLoadFail) {
  FW_QUEUE_UNLESS_READY(LoadBannerAd(adIndex, onLoadSuccess, onLoadFail))
  if (BannerrAd* p = _bannerAd.Get()) p->LoadBannerAd(adIndex, onLoadSuccess, onLoadFail);
}
void ApplovinManager::DisplayBannerAd(int adIndex) {
  FW_QUEUE_UNLESS_READY(DisplayBannerAd(adIndex))
  if (BannerrAd* p = _bannerAd.Get()) p->ShowBannerAd(adIndex);
}
// Acts at once or not at all; a queued toggle could run after the situation that called for it had
// passed.
void ApplovinManager::ToggleBannerAd(int adIndex, bool show) {
  if (BannerrAd* p = _bannerAd.Get()) p->ToggleBannerAd(adIndex, show);
}
void ApplovinManager::DestroyBannerAd(int adIndex, bool stopReloading) {
  FW_QUEUE_UNLESS_READY(DestroyBannerAd(adIndex, stopReloading))
  if (BannerrAd* p = _bannerAd.Get()) p->DestroyBannerAd(adIndex, stopReloading);
}
void ApplovinManager::LoadMrecBannerAd(int adIndex, AdAction onLoadSuccess, AdAction onLoadFail) {
  FW_QUEUE_UNLESS_READY(LoadMrecBannerAd(adIndex, onLoadSuccess, onLoadFail))
  if (MRecBannerAd* p = _mRecBannerAd.Get()) p->LoadBannerAd(adIndex, onLoadSuccess, onLoadFail);
}
void ApplovinManager::DisplayMrecBannerAd(int adIndex) {
  FW_QUEUE_UNLESS_READY(DisplayMrecBannerAd(adIndex))
  if (MRecBannerAd* p = _mRecBannerAd.Get()) p->ShowBannerAd(adIndex);
}
void ApplovinManager::ToggleMrecBannerAd(int adIndex, bool show) {
  if (MRecBannerAd* p = _mRecBannerAd.Get()) p->ToggleBannerAd(adIndex, show);
}
void ApplovinManager::DestroyMRecBannerAd(int adIndex, bool stopReloading) {
  FW_QUEUE_UNLESS_READY(DestroyMRecBannerAd(adIndex, stopReloading))
  if (MRecBannerAd* p = _mRecBannerAd.Get()) p->DestroyBannerAd(adIndex, stopReloading);
}

void ApplovinManager::LoadInterstitialAd(int adIndex, AdAction onLoadSuccess, AdAction onLoadFail) {
  FW_QUEUE_UNLESS_READY(LoadInterstitialAd(adIndex, onLoadSuccess, onLoadFail))
  InterstitialAd* p = _interstitialAd.Get();
  if (!p) return;
  // -1 selects the pool's auto loading, which takes no callbacks; onLoadSuccess and onLoadFail
  // need an explicit index.
  if (adIndex == -1) p->LoadInterstitialAdAuto();
  else p->LoadInterstitialAd(adIndex, true, onLoadSuccess, onLoadFail);
}
void ApplovinManager::LoadInterstitialAdOneTime(int adIndex, AdAction onLoadSuccess, AdAction onLoadFail) {
  // Passes false where LoadInterstitialAd passes true, and goes to the pool without the readiness
  // test, so it is never queued.
  if (InterstitialAd* p = _interstitialAd.Get()) p->LoadInterstitialAd(adIndex, false, onLoadSuccess, onLoadFail);
}
void ApplovinManager::DisplayInterstitialAd(int adIndex, bool reload, AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail,
                                            AdAction onRewardGranted) {
  InterstitialAd* p = _interstitialAd.Get();
  if (!p || !_initialized) return;
  // The close and reward actions are joined into the single last callback that the pool takes.
  p->ShowInterstitialAd(adIndex, reload, onViewSuccess, onViewFail, Then(onAdClose, onRewardGranted));
}
void ApplovinManager::StopInterstitialLoading(int adIndex) {
  if (InterstitialAd* p = _interstitialAd.Get()) p->ResetInterstitialAdRetries(adIndex);
}

void ApplovinManager::LoadRewardedAd(int adIndex, AdAction onLoadSuccess, AdAction onLoadFail) {
  FW_QUEUE_UNLESS_READY(LoadRewardedAd(adIndex, onLoadSuccess, onLoadFail))
  RewardedAd* p = _rewardedAd.Get();
  if (!p) return;
  if (adIndex == -1) p->LoadRewardedAdAuto();
  else p->LoadRewardedAd(adIndex, true, onLoadSuccess, onLoadFail);
}
void ApplovinManager::DisplayRewardedAd(int adIndex, int, bool reload, AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail,
                                        AdAction onRewardGranted) {
  RewardedAd* p = _rewardedAd.Get();
  // An unavailable ad is reported through the _onAdNotAvailable event; the callbacks passed in are
  // not run.
  if (!_initialized || !p || !p->IsAdAvailable(adIndex)) {
    _onAdNotAvailable.Invoke();
    return;
  }
  p->ShowRewardedAd(adIndex, reload, onViewSuccess, onViewFail, onAdClose, onRewardGranted);
}
void ApplovinManager::StopRewardedLoading(int adIndex) {
  if (RewardedAd* p = _rewardedAd.Get()) p->ResetRewardedAdRetries(adIndex);
}

void ApplovinManager::LoadAppOpenAd(int adIndex, bool reloadAppOpenAdOnLoadFail, bool reloadAppOpenAdOnComplete, AdAction onLoadSuccess,
                                    AdAction onLoadFail, AdAction onAdOpen, AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail) {
  FW_QUEUE_UNLESS_READY(LoadAppOpenAd(adIndex, reloadAppOpenAdOnLoadFail, reloadAppOpenAdOnComplete, onLoadSuccess, onLoadFail, onAdOpen,
                                      onAdClose, onViewSuccess, onViewFail))
  AppOpenAd* p = _appOpenAd.Get();
  if (!p) return;
  (void)onAdOpen;
  if (adIndex == -1) p->LoadAppOpenAdAuto();
  else p->LoadAppOpenAd(adIndex, reloadAppOpenAdOnLoadFail, reloadAppOpenAdOnComplete, onLoadSuccess, onLoadFail, onViewSuccess, onViewFail, onAdClose);
}
void ApplovinManager::LoadAppOpenAdAtIndex(int adIndex) {
  FW_QUEUE_UNLESS_READY(LoadAppOpenAdAtIndex(adIndex))
  if (AppOpenAd* p = _appOpenAd.Get()) p->LoadAppOpenAd(adIndex, true, true);
}
void ApplovinManager::ShowAppOpen(AdAction onAppOpenAdNotAvailable) {
  // No readiness test here: ShowAppOpenAd checks its own pool and the other full-screen ads.
  if (AppOpenAd* p = _appOpenAd.Get()) p->ShowAppOpenAd(onAppOpenAdNotAvailable);
}
#undef FW_QUEUE_UNLESS_READY

bool ApplovinManager::IsInterstitialAvailable(int adIndex) const {
  const InterstitialAd* p = _interstitialAd.Get();
  // A missing pool counts as no ad available; the other availability queries below follow the same
  // rule.
  return p && p->IsAdAvailable(adIndex);
}
bool ApplovinManager::IsRewardedAvailable(int adIndex) const {
  const RewardedAd* p = _rewardedAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool ApplovinManager::IsAppOpenAvailable(int adIndex) const {
  const AppOpenAd* p = _appOpenAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool ApplovinManager::IsBannerAvailable(int adIndex) const {
  const BannerrAd* p = _bannerAd.Get();
  return p && p->IsAdAvailable(adIndex);
}
bool ApplovinManager::IsMrecAvailable(int adIndex) const {
  const MRecBannerAd* p = _mRecBannerAd.Get();
  return p && p->IsAdAvailable(adIndex);
}

bool ApplovinManager::RestrictBackgroundAppOpen() {
  // Looked up again when the reference is not valid, so the setting can be read before Awake has
  // run.
  if (!_appOpenAd.IsValid()) _appOpenAd = gameObject()->GetComponentInChildren<AppOpenAd>(true);
  AppOpenAd* p = _appOpenAd.Get();
  return p && p->RestrictBackgroundAppOpen;
}
void ApplovinManager::SetRestrictBackgroundAppOpen(bool restrict) {
  if (!_appOpenAd.IsValid()) _appOpenAd = gameObject()->GetComponentInChildren<AppOpenAd>(true);
  if (AppOpenAd* p = _appOpenAd.Get()) p->RestrictBackgroundAppOpen = restrict;
}
