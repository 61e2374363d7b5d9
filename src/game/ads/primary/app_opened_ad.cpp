/*
 * Loads and shows app-open ads from a pool of ad units, and shows one by itself when the app
 * returns to the foreground. A load with a negative index works on the pool as a whole and reloads
 * through callbacks saved on the component; a load with a real index keeps its callbacks and
 * reload flag on that unit. A show picks one loaded unit, hides the banners and wires handlers
 * that share one guard, so the show ends once, by a close, a failure or the watch started after
 * it. Ending a show brings the banners back and may start the next load.
 */
#include "game/ads/primary/app_opened_ad.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ads/ads_manager.h"
#include "game/ads/full_screen_watch.h"
#include "game/ads/primary/ad_manager.h"
#include "game/ads/secondary/applovin_manager.h"
#include "game/telemetry/game_analytics_manager.h"

namespace {
// One guard is made per show and shared by its handlers and the watch. Close and failure both test
// `ended`, so whichever comes first wins and the other does nothing; the remaining flags let a
// repeated event through only once.
struct AppOpenGuard {
  bool opened = false, ended = false, impression = false, paid = false;
};
}  // namespace

void AppOpenedAd::Describe(fw::TypeBuilder<AppOpenedAd>& t) {
  DescribePool(t, "_appOpenAdUnits");
  t.Field("RestrictBackgroundAppOpen", &AppOpenedAd::RestrictBackgroundAppOpen)
      .Method("LoadAppOpenAdAuto", &AppOpenedAd::LoadAppOpenAdAuto)
      .Method("LoadAppOpenAdAtIndex", &AppOpenedAd::LoadAppOpenAdAtIndex);
}
FW_REGISTER_COMPONENT(AppOpenedAd)

const PrimaryPoolTraits& AppOpenedAd::traits() const {
  // Built once, on the first call, and shared by every instance afterwards, so the returned
  // reference stays valid.
  static const PrimaryPoolTraits t = [] {
    PrimaryPoolTraits p;
    p.format = AdFormat::AppOpen;
    p.retryStart = 2;
    p.testAdId = TEST_AD_ID;
    p.load = "Admob - Loading App Open Ad at Index : ";
    p.alreadyLoaded = "Admob - AppOpen Ad already loaded at Index : ";
    p.loadError = "Admob - Error Loading App Open Ad : ";
    p.loaded = "Admob - App Open Ad Loaded : ";
    p.show = "Admob - Showing App Open ad at index : ";
    p.notReady = "Admob - App Open Ad Not Ready";
    p.showing = "Admob - Showing App Open Ad";
    p.opened = "Admob - App open ad opened.";
    p.closed = "Admob - App open ad closed.";
    p.failedToShow = "Admob - App open ad failed to open full screen content with error : ";
    p.impression = "Admob - App open ad recorded an impression.";
    p.instantLoad = p.instantShow = p.oneTime = "";
    p.stopped = "Admob - App Open Reloading Stopped At Index: ";
    p.adjective = "Admob - App-open pool: ";
    return p;
  }();
  return t;
}

void AppOpenedAd::Start() {
  AdManager* m = manager();
  if (!m || !m->sdk) return;
  // The listener holds a checked reference instead of `this`, so an app-state event that arrives
  // after the component is gone is ignored.
  fw::Ref<AppOpenedAd> self(this);
  m_listener = m->sdk->AddAppStateListener([self](bool foreground) {
    if (foreground && self.IsValid()) self->OnForeground();
  });
}

void AppOpenedAd::OnDestroy() {
  AdManager* m = manager();
  if (m && m->sdk && m_listener) m->sdk->RemoveAppStateListener(m_listener);
  m_listener = 0;
}

// The null test must stay ahead of the two uses of `ads`. Index -1 leaves the choice to
// ShowAppOpenAd, and no callbacks are passed.
void AppOpenedAd::OnForeground() {
  AdsManager* ads = AdsManager::Instance.Get();
  if (RestrictBackgroundAppOpen || !ads || !ads->CanShowAppOpen() || ads->Appopen_Type.Main_Ad != AD_TYPE::ADMOB) return;
  ShowAppOpenAd(-1);
}

void AppOpenedAd::LoadAppOpenAd(int adIndex, bool reload, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail,
                                AdAction onAdOpen, AdAction onAdClose, AdAction onViewSuccess, AdAction onViewFail) {
  const auto& t = traits();
  if (_adUnits.empty()) {
    fw::Log::Warning("{}{} has no ad units; nothing is loaded", t.adjective, gameObject()->name);
    return;
  }
  PrimaryAdCallbacks cb{onAdRequested, onLoadSuccess, onLoadFail, onAdOpen, onAdClose, onViewSuccess, onViewFail, {}};
  if (adIndex < 0) {
    // An index outside the pool restarts at the first unit: with three units, -1 and 3 both become
    // 0.
    if (_adIDIndex < 0 || _adIDIndex >= static_cast<int>(_adUnits.size())) _adIDIndex = 0;
    fw::Log::Debug("{}{}", t.load, UnitText(_adIDIndex));
    // A unit that is already loaded ends the call here, before the callbacks are saved, so those
    // of the earlier pool load stay in force.
    if (IsAdAvailable(_adIDIndex)) {
      fw::Log::Debug("{}{}", t.alreadyLoaded, UnitText(_adIDIndex));
      if (!_adUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay) _lastAdIndex = _adIDIndex;
      return;
    }
    // Saved so that a pool reload can pass the same callbacks again. `reloadPool` reads these
    // fields when it runs, so it uses the latest set, not the set present when the ad was loaded.
    _onAdRequested = onAdRequested;
    _onLoadSuccess = onLoadSuccess;
    _onLoadFail = onLoadFail;
    _onAdOpen = onAdOpen;
    _onAdClose = onAdClose;
    _onViewSuccess = onViewSuccess;
    _onViewFail = onViewFail;
    int chosen = AdIDIndex();
    if (chosen < 0) return;
    fw::Ref<AppOpenedAd> self(this);
    AdAction reloadPool = [self] {
      AppOpenedAd* p = self.Get();
      if (p) p->LoadAppOpenAd(-1, true, p->_onAdRequested, p->_onLoadSuccess, p->_onLoadFail, p->_onAdOpen, p->_onAdClose, p->_onViewSuccess, p->_onViewFail);
    };
    // The caller's callbacks are chained with the pool's own steps: a success resets the pool, a
    // failure goes to the pool retry, and a close or failed show loads the pool again.
    PrimaryAdCallbacks unitCb = cb;
    unitCb.onLoadSuccess = Then(onLoadSuccess, [self] { if (self.IsValid()) self->ResetPool(); });
    unitCb.onLoadFail = Then(onLoadFail, [self] { if (self.IsValid()) self->PoolRetry(); });
    unitCb.onAdClose = Then(onAdClose, reloadPool);
    unitCb.onViewFail = Then(onViewFail, reloadPool);
    // Both flags are false because the pool does its own retry and reload through the chained
    // callbacks; a unit-level reload would add a second load after the same close.
    LoadAppOpenUnit(chosen, false, false, unitCb);
    return;
  }
  if (!ValidIndex(adIndex, "load")) return;
  fw::Log::Debug("{}{}", t.load, UnitText(adIndex));
  auto& u = _adUnits[static_cast<size_t>(adIndex)];
  // Only units allowed in autoplay become `_lastAdIndex`, the unit a show with a negative index
  // falls back to. It is set before the load has any result, so a show must still test
  // availability.
  if (!u.ExcludeFromAutoplay) _lastAdIndex = adIndex;
  if (IsAdAvailable(adIndex)) {
    fw::Log::Debug("{}{}", t.alreadyLoaded, UnitText(adIndex));
    return;
  }
  LoadAppOpenUnit(adIndex, true, reload, cb);
}

// The caller must pass a valid index. The show callbacks and the reload flag are stored on the
// unit because they are needed only later, when the ad is shown and ends.
void AppOpenedAd::LoadAppOpenUnit(int index, bool retry, bool reloadAfter, PrimaryAdCallbacks cb) {
  auto& u = _adUnits[static_cast<size_t>(index)];
  u._onAdOpen = cb.onAdOpen;
  u._onAdClose = cb.onAdClose;
  u._onViewSuccess = cb.onViewSuccess;
  u._onViewFail = cb.onViewFail;
  u._reloadAfterCompletion = reloadAfter;
  LoadUnit(index, retry, cb);
}

void AppOpenedAd::OnUnitLoaded(int index) {
  AdManager* m = manager();
  if (!m) return;
  // A loaded app-open ad goes stale: a fresh load replaces it after four hours unless another
  // load of the unit has reset the routine first.
  fw::Ref<AppOpenedAd> self(this);
  m->sdk->ExecuteInUpdate([self, index] {
    AppOpenedAd* p = self.Get();
    AdManager* man = AdManager::Main.Get();
    // The pool and the manager are looked up again, since this runs at a later update, when either
    // may be gone or the units may have changed.
    if (!p || !man || index >= static_cast<int>(p->_adUnits.size())) return;
    p->_adUnits[static_cast<size_t>(index)]._adReloadRoutine = man->ReloadAd(
        14400.0f, [self, index] { if (self.IsValid()) self->ReloadUnit(index); },
        [self, index] { if (self.IsValid()) self->ResetUnit(index); });
  });
}

// Keeps the flag up for another half second after the show ends, so code that reads it just after
// the close still sees it.
fw::Routine AppOpenedAd::ClearAlreadyShowed() {
  co_await fw::WaitForSeconds(0.5f);
  if (ApplovinManager* al = ApplovinManager::Main.Get()) al->_alreadyShowedAd = false;
}

void AppOpenedAd::ShowAppOpenAd(int adIndex, AdAction onShow, AdAction onAdNotAvailable, AdAction onViewFail, AdAction onAdOpen,
                                AdAction onAdClose) {
  if (_adUnits.empty()) {
    fw::Log::Warning("{}", traits().notReady);
    RunAction(onAdNotAvailable);
    return;
  }
  // A loaded unit 0 takes precedence over any requested index. For example, -1 with `_lastAdIndex`
  // 2 shows unit 2, but shows unit 0 if that one is loaded.
  int index = adIndex < 0 ? _lastAdIndex : adIndex;
  if (IsAdAvailable(0)) {
    index = 0;
    if (ApplovinManager* al = ApplovinManager::Main.Get()) al->_alreadyShowedAd = true;
  }
  if (!ValidIndex(index, "show")) return;
  fw::Log::Debug("{}{}", traits().show, UnitText(index));
  fw::Ref<AppOpenedAd> self(this);
  // Chained to both endings, failure and close, so the flag raised above is lowered whichever way
  // the show ends.
  AdAction reset = [self] { if (self.IsValid()) self->StartRoutine(self->ClearAlreadyShowed()); };
  ShowAppOpenUnit(index, onShow, onAdNotAvailable, Then(onViewFail, reset), onAdOpen, Then(onAdClose, reset));
}

void AppOpenedAd::ShowAppOpenUnit(int index, AdAction onShow, AdAction onAdNotAvailable, AdAction onViewFail, AdAction onAdOpen,
                                  AdAction onAdClose) {
  AdManager* m = manager();
  auto& u = _adUnits[static_cast<size_t>(index)];
  if (!IsAdAvailable(index) || !m) {
    fw::Log::Warning("{}", traits().notReady);
    RunAction(onAdNotAvailable);
    return;
  }
  // This copy shares ownership, so the ad stays alive to the end of this method even if the unit's
  // slot is replaced meanwhile.
  auto ad = u.ad;
  auto guard = std::make_shared<AppOpenGuard>();
  fw::Ref<AppOpenedAd> self(this);
  fw::Ref<AdManager> mr(m);
  auto banners = [](bool show) {
    if (ApplovinManager* al = ApplovinManager::Main.Get()) al->ToggleBannerAd(-1, show);
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ToggleBanner(AD_TYPE::ADMOB, -1, show);
  };
  // The flag is read when the show ends, not when it starts. It is false for pool loads, whose
  // reload comes from their chained callbacks instead.
  auto reloadIfAsked = [self, index] {
    AppOpenedAd* p = self.Get();
    AdManager* man = AdManager::Main.Get();
    if (p && man && index < static_cast<int>(p->_adUnits.size()) && p->_adUnits[static_cast<size_t>(index)]._reloadAfterCompletion)
      man->sdk->ExecuteInUpdate([self, index] { if (self.IsValid()) self->ReloadUnit(index); });
  };
  PrimaryFullScreenEvents events;
  events.failedToShow = [self, mr, guard, index, onViewFail, banners, reloadIfAsked](AdError error) {
    AppOpenedAd* p = self.Get();
    if (!p || !mr.IsValid() || guard->ended) return;
    guard->ended = true;
    fw::Log::Warning("{}{}", p->traits().failedToShow, error.message);
    // The callback stored at load time waits for the next frame update through the manager, while
    // the one given to this show is run from the handler itself.
    mr->BroadcastAdResult(p->WithHook(p->_adUnits[static_cast<size_t>(index)]._onViewFail, 7));
    banners(true);
    RunAction(onViewFail);
    reloadIfAsked();
  };
  events.opened = [self, mr, guard, index, onAdOpen] {
    AppOpenedAd* p = self.Get();
    if (!p || !mr.IsValid() || guard->opened) return;
    guard->opened = true;
    fw::Log::Debug("{}", p->traits().opened);
    mr->BroadcastAdResult(p->WithHook(p->_adUnits[static_cast<size_t>(index)]._onAdOpen, 4));
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ToggleBanner(AD_TYPE::ADMOB, -1, false);
    RunAction(onAdOpen);
  };
  events.closed = [self, mr, guard, index, onAdClose, banners, reloadIfAsked] {
    AppOpenedAd* p = self.Get();
    if (!p || !mr.IsValid() || guard->ended) return;
    guard->ended = true;
    fw::Log::Debug("{}", p->traits().closed);
    mr->BroadcastAdResult(p->WithHook(p->_adUnits[static_cast<size_t>(index)]._onAdClose, 5));
    banners(true);
    RunAction(onAdClose);
    reloadIfAsked();
  };
  events.impression = [self, mr, guard, index] {
    AppOpenedAd* p = self.Get();
    if (!p || !mr.IsValid() || guard->impression) return;
    guard->impression = true;
    fw::Log::Debug("{}", p->traits().impression);
    mr->BroadcastAdResult(p->WithHook(p->_adUnits[static_cast<size_t>(index)]._onViewSuccess, 6));
  };
  // The handlers are handed to the ad, so a shared pointer captured in one could make the ad keep
  // itself alive; a weak one avoids that cycle.
  std::weak_ptr<PrimaryFullScreenAd> weakAd = ad;
  events.paid = [self, guard, index, weakAd](AdValue value) {
    AppOpenedAd* p = self.Get();
    // `ended` is not tested here, so a value reported after the close is still forwarded, once.
    if (!p || guard->paid) return;
    guard->paid = true;
    p->ForwardPaid(index, value, weakAd.lock());
  };
  // Handlers are attached before Show so that an event raised during that call is not missed.
  ad->SetEvents(events);
  // Told before the show: the SDK takes its list of paid-value followers when it raises the
  // value, so a follower added from the paid handler never hears of that impression.
  GameAnalyticsManager::TrackRevenue(AdFormat::AppOpen, u.AdUnitID, ad);
  fw::Log::Debug("{}", traits().showing);
  banners(false);
  RunAction(onShow);
  ad->Show();
  // A lost close would leave the app-open blocked and the banners hidden.
  auto closed = events.closed;
  auto failed = events.failedToShow;
  StartRoutine(FullScreenWatch::Watch(
      fmt::format("{}{}", traits().adjective, UnitText(index)), [guard] { return guard->ended; },
      [guard, closed, failed](bool seen) {
        // An ad that was seen or reported as opened is treated as closed; otherwise the show
        // counts as failed with code -1. Either way the banners return and the ending callbacks
        // run.
        if (seen || guard->opened) closed();
        else failed(AdError{-1, "NO_ANSWER", "The network never answered the show request."});
      }));
}
