/*
 * Runs one ad format from request to revenue, taking its log texts and behaviour switches from
 * traits(). A negative index takes the pool path, where AdIDIndex picks the unit and PoolRetry
 * repeats a failed load. An explicit index takes the unit path, where the unit keeps its own retry
 * count and routine. Both paths meet in LoadUnit and ShowUnit, which hand results to the game
 * through the manager's BroadcastAdResult. A load token ties each answer to its request, and work
 * that runs later looks the pool up again through a Ref, as the component may be gone by then.
 */
#include "game/ads/primary/primary_full_screen_pool.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ads/full_screen_watch.h"
#include "game/ads/primary/ad_manager.h"
#include "game/telemetry/game_analytics_manager.h"
#include "game/telemetry/ilrd_analytics.h"
#include "game/telemetry/solar_engine_manager.h"

namespace {
// Local to this source, so Hook and WithHook take the kind as a plain int.
enum HookKind { kRequested, kLoadSuccess, kLoadFail, kCalled, kOpen, kClose, kViewSuccess, kViewFail, kReward };

// Each event of one showing runs at most once.
struct ShowGuard {
  // Close and failure share ended, so whichever comes first settles the showing and the other is
  // dropped.
  bool opened = false, ended = false, impression = false, paid = false, reward = false;
};
}  // namespace

// Fills a local unit and moves it to out only at the end, so a failed read leaves out as it was. A
// missing ExcludeFromAutoplay keeps its default, false.
fw::Status fw::FieldTraits<PrimaryAdUnit>::Read(const fw::Json& j, PrimaryAdUnit& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("AdUnitID") || !j["AdUnitID"].is_string())
    return fw::MakeError(ctx.Where() + "an ad unit needs an \"AdUnitID\" text");
  PrimaryAdUnit u;
  u.AdUnitID = j["AdUnitID"].get<std::string>();
  if (j.contains("ExcludeFromAutoplay")) {
    if (!j["ExcludeFromAutoplay"].is_boolean()) return fw::MakeError(ctx.Where() + "\"ExcludeFromAutoplay\" must be true or false");
    u.ExcludeFromAutoplay = j["ExcludeFromAutoplay"].get<bool>();
  }
  out = std::move(u);
  return {};
}

// Counts begin at the format's retryStart and are raised before each retry. With a start of 2, the
// first failure passes 3 to BackOffSeconds.
void PrimaryFullScreenPool::Awake() {
  _adRequestsSent = traits().retryStart;
  for (auto& u : _adUnits) u._adRequestsSent = traits().retryStart;
}

AdManager* PrimaryFullScreenPool::manager() const { return AdManager::Main.Get(); }

// Points straight into the manager, so use it at once and do not keep it. It is null without a
// manager and for formats that have no flag, such as app-open, so callers test it.
bool* PrimaryFullScreenPool::ActiveFlag() const {
  AdManager* m = manager();
  if (!m) return nullptr;
  switch (traits().format) {
    case AdFormat::Interstitial: return &m->InterstitialAdActive;
    case AdFormat::Rewarded: return &m->RewardedAdActive;
    case AdFormat::RewardedInterstitial: return &m->RewardedInterstitialAdActive;
    default: return nullptr;
  }
}

// Raises the manager-wide event of this pool's format, in addition to the callback given for the
// single operation.
void PrimaryFullScreenPool::Hook(int which) const {
  AdManager* m = manager();
  if (!m) return;
  AdManager::AdEvents* e = nullptr;
  switch (traits().format) {
    case AdFormat::Interstitial: e = &m->InterstitialAdEvents; break;
    case AdFormat::Rewarded: e = &m->RewardedAdEvents; break;
    case AdFormat::RewardedInterstitial: e = &m->RewardedInterstitialAdEvents; break;
    case AdFormat::AppOpen: e = &m->AppOpenAdEvents; break;
    default: e = &m->BannerAdEvents; break;
  }
  switch (which) {
    case kRequested: e->OnAdRequested.Invoke(); break;
    case kLoadSuccess: e->OnAdLoadSuccess.Invoke(); break;
    case kLoadFail: e->OnAdLoadFail.Invoke(); break;
    case kCalled: e->OnAdCalled.Invoke(); break;
    case kOpen: e->OnAdOpen.Invoke(); break;
    case kClose: e->OnAdClose.Invoke(); break;
    case kViewSuccess: e->OnAdViewSuccess.Invoke(); break;
    case kViewFail: e->OnAdViewFail.Invoke(); break;
    case kReward: e->OnRewardGranted.Invoke(); break;
  }
}

// The Ref is tested when the action runs, not when it is built, so an action that outlives the
// pool skips the hook. The const_cast is there because the Ref is to a non-const pool.
AdAction PrimaryFullScreenPool::WithHook(AdAction cb, int which) const {
  fw::Ref<PrimaryFullScreenPool> self(const_cast<PrimaryFullScreenPool*>(this));
  return Then(std::move(cb), [self, which] {
    if (self.IsValid()) self->Hook(which);
  });
}

bool PrimaryFullScreenPool::ValidIndex(int adIndex, const char* operation) const {
  if (adIndex >= 0 && adIndex < static_cast<int>(_adUnits.size())) return true;
  fw::Log::Warning("{}{}: unit index {} is outside the {} units of {}", traits().adjective, operation, adIndex, _adUnits.size(),
                   gameObject()->name);
  return false;
}

std::string PrimaryFullScreenPool::UnitText(int index) const {
  std::string id = index >= 0 && index < static_cast<int>(_adUnits.size()) ? _adUnits[static_cast<size_t>(index)].AdUnitID : "";
  return fmt::format("{} with ID : {}", index, id);
}

// Returns the chosen unit and leaves _adIDIndex on the next one that may be loaded. With three
// units, unit 1 excluded and the cursor at 0, it returns 0 and the cursor passes 1 to rest on 2;
// the next call returns 2 and the cursor wraps to 0.
int PrimaryFullScreenPool::AdIDIndex() {
  int n = static_cast<int>(_adUnits.size());
  if (n == 0) return -1;
  if (_adIDIndex < 0 || _adIDIndex >= n) _adIDIndex = 0;
  // Every unit marked would search for ever: no unit is chosen instead.
  int tries = 0;
  while (_adUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay) {
    _adIDIndex = (_adIDIndex + 1) % n;
    if (++tries >= n) {
      fw::Log::Warning("{}every unit of {} is excluded from automatic loads; nothing is loaded", traits().adjective, gameObject()->name);
      return -1;
    }
  }
  int chosen = _adIDIndex;
  _lastAdIndex = chosen;
  _adIDIndex = (_adIDIndex + 1) % n;
  // Moving past excluded units now matters because Load tests the unit under the cursor before it
  // calls this method. The bound on k ends the search after one round.
  for (int k = 0; k < n && _adUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay; ++k) _adIDIndex = (_adIDIndex + 1) % n;
  return chosen;
}

// A negative index means the last unit chosen. Holding an ad is not enough: the ad itself must
// still say it can be shown.
bool PrimaryFullScreenPool::IsAdAvailable(int adIndex) const {
  int i = adIndex < 0 ? _lastAdIndex : adIndex;
  if (i < 0 || i >= static_cast<int>(_adUnits.size())) return false;
  const auto& u = _adUnits[static_cast<size_t>(i)];
  return u.ad && u.ad->CanShowAd();
}

// Ends the pool's retry series and puts the count back to its start. The units' own series are
// separate and end in ResetUnit.
void PrimaryFullScreenPool::ResetPool() {
  _adRequestsSent = traits().retryStart;
  if (AdManager* m = manager()) m->StopReloadingLater(_adReloadRoutine);
}

void PrimaryFullScreenPool::ResetUnit(int index) {
  auto& u = _adUnits[static_cast<size_t>(index)];
  u._adRequestsSent = traits().retryStart;
  if (AdManager* m = manager()) m->StopReloadingLater(u._adReloadRoutine);
}

// Repeats the last pool load with the callbacks as the caller gave them. Load adds the retry and
// reset steps afresh, so they do not pile up from one retry to the next.
void PrimaryFullScreenPool::ReloadPool() {
  PrimaryAdCallbacks cb;
  cb.onAdRequested = _onAdRequested;
  cb.onLoadSuccess = _onLoadSuccess;
  cb.onLoadFail = _onLoadFail;
  Load(-1, cb);
}

// The retry goes back through Load(-1), so it moves on to another unit: if unit 0 of three
// unmarked units failed, the cursor is already on 1 and the retry loads unit 1.
void PrimaryFullScreenPool::PoolRetry() {
  AdManager* m = manager();
  if (!m) return;
  ++_adRequestsSent;
  fw::Ref<PrimaryFullScreenPool> self(this);
  _adReloadRoutine = m->ReloadAd(
      BackOffSeconds(_adRequestsSent), [self] { if (self.IsValid()) self->ReloadPool(); },
      [self] { if (self.IsValid()) self->ResetPool(); });
}

void PrimaryFullScreenPool::Load(int adIndex, PrimaryAdCallbacks cb) {
  const auto& t = traits();
  if (_adUnits.empty()) {
    fw::Log::Warning("{}{} has no ad units; nothing is loaded", t.adjective, gameObject()->name);
    return;
  }
  // Pool path. If the unit under the cursor already holds an ad, the cursor stays put, no callback
  // runs and the remembered callbacks are kept.
  if (adIndex < 0) {
    if (_adIDIndex < 0 || _adIDIndex >= static_cast<int>(_adUnits.size())) _adIDIndex = 0;
    fw::Log::Debug("{}{}", t.load, UnitText(_adIDIndex));
    if (IsAdAvailable(_adIDIndex)) {
      fw::Log::Debug("{}{}", t.alreadyLoaded, UnitText(_adIDIndex));
      if (!_adUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay) _lastAdIndex = _adIDIndex;
      return;
    }
    _onAdRequested = cb.onAdRequested;
    _onLoadSuccess = cb.onLoadSuccess;
    _onLoadFail = cb.onLoadFail;
    int chosen = AdIDIndex();
    if (chosen < 0) return;
    fw::Ref<PrimaryFullScreenPool> self(this);
    PrimaryAdCallbacks unitCb = cb;
    // The pool's own steps are chained onto the caller's callbacks: success ends the retry series,
    // failure starts the next wait.
    unitCb.onLoadSuccess = Then(cb.onLoadSuccess, [self] { if (self.IsValid()) self->ResetPool(); });
    unitCb.onLoadFail = Then(cb.onLoadFail, [self] { if (self.IsValid()) self->PoolRetry(); });
    // The unit's retry is off here, since PoolRetry already answers the failure; with both on, one
    // failure would start two loads.
    LoadUnit(chosen, false, unitCb);
    return;
  }
  if (!ValidIndex(adIndex, "load")) return;
  fw::Log::Debug("{}{}", t.load, UnitText(adIndex));
  auto& u = _adUnits[static_cast<size_t>(adIndex)];
  if (IsAdAvailable(adIndex)) {
    fw::Log::Debug("{}{}", t.alreadyLoaded, UnitText(adIndex));
    // _lastAdIndex decides what Show(-1) presents, so an excluded unit takes that place only if
    // the format's traits allow it.
    if (!u.ExcludeFromAutoplay || t.explicitIndexIgnoresMark) _lastAdIndex = adIndex;
    return;
  }
  if (!u.ExcludeFromAutoplay || t.explicitIndexIgnoresMark) _lastAdIndex = adIndex;
  // Unit path: here the unit itself retries, and always the same index.
  LoadUnit(adIndex, true, cb);
}

// Loads without retries. The last index moves even when the unit already holds an ad, so a
// following Show(-1) presents this unit.
void PrimaryFullScreenPool::LoadOneTime(int adIndex, PrimaryAdCallbacks cb) {
  if (!ValidIndex(adIndex, "one-time load")) return;
  const auto& t = traits();
  fw::Log::Debug("{}{}", t.oneTime, UnitText(adIndex));
  auto& u = _adUnits[static_cast<size_t>(adIndex)];
  if (!u.ExcludeFromAutoplay) _lastAdIndex = adIndex;
  if (IsAdAvailable(adIndex)) {
    fw::Log::Debug("{}{}", t.alreadyLoaded, UnitText(adIndex));
    return;
  }
  LoadUnit(adIndex, false, cb);
}

void PrimaryFullScreenPool::LoadUnit(int index, bool reload, PrimaryAdCallbacks cb) {
  const auto& t = traits();
  AdManager* m = manager();
  if (!m || !m->sdk) return;
  auto& u = _adUnits[static_cast<size_t>(index)];
  // A unit holds one ad at most, so the old one is destroyed before its replacement is requested.
  if (u.ad) u.ad->Destroy();
  u.ad.reset();
  // Formats with retryFlagAside leave _reloadOnLoadFail alone until the load fails, when the
  // answer below copies the flag over.
  if (t.retryFlagAside) u.retryFlagAside = reload;
  else u._reloadOnLoadFail = reload;
  u._onAdRequested = cb.onAdRequested;
  // Development builds request the format's test unit in place of the configured one.
  std::string id = engine().settings().developmentBuild ? std::string(t.testAdId) : u.AdUnitID;
  AdRequest request = m->GenerateAdRequest(false, WithHook(cb.onAdRequested, kRequested));
  uint64_t token = m_nextToken++;
  // Set before the request goes out, so even an answer given during the LoadFullScreen call finds
  // its token.
  u.loadToken = token;
  fw::Ref<PrimaryFullScreenPool> self(this);
  fw::Ref<AdManager> mr(m);
  // Takes the network's answer and the timeout's alike, so both follow the same success and
  // failure steps. The index is checked again because the unit list may have shrunk meanwhile.
  auto answer = [self, mr, index, token, cb](std::shared_ptr<PrimaryFullScreenAd> ad, std::optional<AdError> error) {
    PrimaryFullScreenPool* pool = self.Get();
    if (!pool || index >= static_cast<int>(pool->_adUnits.size())) return;
    auto& unit = pool->_adUnits[static_cast<size_t>(index)];
    // A doubled or late answer (to a load since replaced) is not taken.
    if (unit.loadToken != token || unit.answeredToken == token) {
      if (ad) ad->Destroy();
      return;
    }
    unit.answeredToken = token;
    const auto& tr = pool->traits();
    // An error counts as failure even if an ad came with it.
    if (!ad || error) {
      fw::Log::Warning("{}{}", tr.loadError, error ? error->message : std::string("no ad"));
      if (tr.retryFlagAside) unit._reloadOnLoadFail = unit.retryFlagAside;
      if (unit._reloadOnLoadFail) {
        if (mr.IsValid())
          mr->sdk->ExecuteInUpdate([self, index] {
            // Runs in a later update, so the pool, the manager and the index are all looked up
            // again. The count rises before the wait is worked out: from a start of 2, successive
            // failures use 3, then 4.
            PrimaryFullScreenPool* p = self.Get();
            AdManager* m2 = AdManager::Main.Get();
            if (!p || !m2 || index >= static_cast<int>(p->_adUnits.size())) return;
            auto& un = p->_adUnits[static_cast<size_t>(index)];
            ++un._adRequestsSent;
            un._adReloadRoutine = m2->ReloadAd(
                BackOffSeconds(un._adRequestsSent), [self, index] { if (self.IsValid()) self->ReloadUnit(index); },
                [self, index] { if (self.IsValid()) self->ResetUnit(index); });
          });
      } else {
        pool->ResetUnit(index);
      }
      unit._onLoadFail = cb.onLoadFail;
      if (mr.IsValid()) mr->BroadcastAdResult(pool->WithHook(cb.onLoadFail, kLoadFail));
      return;
    }
    if (tr.loadedWithResponse) fw::Log::Debug("{}{}", tr.loaded, ad->responseInfo().responseId);
    else fw::Log::Debug("{}", tr.loaded);
    // Stored before the success callback is broadcast, because Instant shows the ad from that
    // callback.
    unit.ad = ad;
    // Either the count alone drops to 0, or ResetUnit restores retryStart and also asks for the
    // retry routine to be stopped.
    if (tr.successZeroesCountOnly) unit._adRequestsSent = 0;
    else pool->ResetUnit(index);
    unit._onLoadSuccess = cb.onLoadSuccess;
    if (mr.IsValid()) mr->BroadcastAdResult(pool->WithHook(cb.onLoadSuccess, kLoadSuccess));
    pool->OnUnitLoaded(index);
  };
  m->sdk->LoadFullScreen(t.format, id, request, answer);
  // Networks lose a load's answer now and then; without one the unit would wait for good and
  // its retries would never start. No answer in time counts as a failed load.
  StartRoutine(LoadTimeout(index, token, answer));
}

// Does nothing if the load was answered or replaced. Say load 5 has no answer after 30 seconds:
// the failure is passed in and 5 is marked answered, so an ad arriving at second 31 is destroyed.
// Had load 6 replaced it, the tokens would differ and this wait would end quietly.
fw::Routine PrimaryFullScreenPool::LoadTimeout(int index, uint64_t token, PrimaryAdSdk::FullScreenLoaded answer) {
  co_await fw::WaitForSecondsRealtime(static_cast<float>(loadTimeoutSeconds));
  if (index >= static_cast<int>(_adUnits.size())) co_return;
  const auto& u = _adUnits[static_cast<size_t>(index)];
  if (u.loadToken != token || u.answeredToken == token) co_return;
  answer(nullptr, AdError{-2, "TIMEOUT", fmt::format("no answer from the network in {:.0f} s", loadTimeoutSeconds)});
}

void PrimaryFullScreenPool::ReloadUnit(int index) {
  if (index < 0 || index >= static_cast<int>(_adUnits.size())) return;
  auto& u = _adUnits[static_cast<size_t>(index)];
  PrimaryAdCallbacks cb;
  cb.onAdRequested = u._onAdRequested;
  cb.onLoadSuccess = u._onLoadSuccess;
  cb.onLoadFail = u._onLoadFail;
  // With the flag kept aside, a load that succeeded has it only in retryFlagAside, so either flag
  // being set keeps retries on for the new load.
  LoadUnit(index, traits().retryFlagAside ? u.retryFlagAside || u._reloadOnLoadFail : u._reloadOnLoadFail, cb);
}

void PrimaryFullScreenPool::Show(int adIndex, bool reload, PrimaryAdCallbacks cb) {
  const auto& t = traits();
  if (adIndex < 0) {
    if (_adUnits.empty()) {
      fw::Log::Warning("{}", t.notReady);
      return;
    }
    int i = _lastAdIndex < static_cast<int>(_adUnits.size()) ? _lastAdIndex : 0;
    fw::Log::Debug("{}{}", t.show, UnitText(i));
    // The pool reload hangs on close and on failure. Only one of the two can run per showing, so
    // one load follows. ShowUnit gets reload as false, or the unit would reload itself as well.
    if (reload) {
      fw::Ref<PrimaryFullScreenPool> self(this);
      AdAction reloadPool = [self] { if (self.IsValid()) self->ReloadPool(); };
      cb.onAdClose = Then(cb.onAdClose, reloadPool);
      cb.onViewFail = Then(cb.onViewFail, reloadPool);
    }
    ShowUnit(i, false, false, cb);
    return;
  }
  if (!ValidIndex(adIndex, "show")) return;
  fw::Log::Debug("{}{}", t.show, UnitText(adIndex));
  ShowUnit(adIndex, reload, t.showHasForceReload && reload, cb);
}

// When no ad is ready this only logs: no callback in cb runs and no reload follows. Callers that
// need to react must check IsAdAvailable first.
void PrimaryFullScreenPool::ShowUnit(int index, bool reload, bool forceReload, PrimaryAdCallbacks cb) {
  const auto& t = traits();
  AdManager* m = manager();
  auto& u = _adUnits[static_cast<size_t>(index)];
  u._reloadAfterCompletion = reload;
  // Makes the load after this showing retry on failure, even if the ad shown came from a load
  // without retries.
  if (forceReload) u._reloadOnLoadFail = true;
  if (!IsAdAvailable(index) || !m) {
    fw::Log::Warning("{}", t.notReady);
    return;
  }
  auto ad = u.ad;
  auto guard = std::make_shared<ShowGuard>();
  fw::Ref<PrimaryFullScreenPool> self(this);
  fw::Ref<AdManager> mr(m);
  // Shared ending of close and failure. ReloadUnit destroys the unit's current ad, so it is queued
  // for an update instead of running inside that ad's own event.
  auto ended = [self, index](AdManager* man) {
    PrimaryFullScreenPool* p = self.Get();
    if (!p) return;
    if (bool* active = p->ActiveFlag()) *active = false;
    if (index < static_cast<int>(p->_adUnits.size()) && p->_adUnits[static_cast<size_t>(index)]._reloadAfterCompletion && man)
      man->sdk->ExecuteInUpdate([self, index] { if (self.IsValid()) self->ReloadUnit(index); });
  };
  PrimaryFullScreenEvents events;
  events.opened = [self, mr, guard, cb] {
    PrimaryFullScreenPool* p = self.Get();
    if (!p || !mr.IsValid() || guard->opened) return;
    guard->opened = true;
    fw::Log::Debug("{}", p->traits().opened);
    mr->BroadcastAdResult(p->WithHook(cb.onAdOpen, kOpen));
    if (bool* active = p->ActiveFlag()) *active = true;
  };
  events.closed = [self, mr, guard, cb, ended] {
    PrimaryFullScreenPool* p = self.Get();
    if (!p || !mr.IsValid() || guard->ended) return;
    // Set before the broadcast, so a second close or failure raised meanwhile is already turned
    // away.
    guard->ended = true;
    fw::Log::Debug("{}", p->traits().closed);
    mr->BroadcastAdResult(p->WithHook(cb.onAdClose, kClose));
    ended(mr.Get());
  };
  events.failedToShow = [self, mr, guard, cb, ended](AdError error) {
    PrimaryFullScreenPool* p = self.Get();
    if (!p || !mr.IsValid() || guard->ended) return;
    guard->ended = true;
    fw::Log::Warning("{}{}", p->traits().failedToShow, error.message);
    mr->BroadcastAdResult(p->WithHook(cb.onViewFail, kViewFail));
    ended(mr.Get());
  };
  events.impression = [self, mr, guard, cb] {
    PrimaryFullScreenPool* p = self.Get();
    if (!p || !mr.IsValid() || guard->impression) return;
    guard->impression = true;
    fw::Log::Debug("{}", p->traits().impression);
    mr->BroadcastAdResult(p->WithHook(cb.onViewSuccess, kViewSuccess));
  };
  // A weak pointer, because a shared one held by the ad's own handler could keep the ad alive for
  // good.
  std::weak_ptr<PrimaryFullScreenAd> weakAd = ad;
  events.paid = [self, guard, index, weakAd](AdValue value) {
    PrimaryFullScreenPool* p = self.Get();
    if (!p || guard->paid) return;
    guard->paid = true;
    p->ForwardPaid(index, value, weakAd.lock());
  };
  ad->SetEvents(events);
  // The second analytics service follows the ad's paid values from before the show: the SDK
  // takes its list of followers when it raises a value, so one added from the paid handler
  // would never hear of this impression.
  if (t.reportBeforeShow) GameAnalyticsManager::TrackRevenue(t.format, u.AdUnitID, ad);
  fw::Log::Debug("{}", t.showing);
  // Raised before Show, so a failure reported during that call can clear it again; raised
  // afterwards, it would stay set.
  if (bool* active = ActiveFlag()) *active = true;
  // Stays empty for formats without a reward.
  std::function<void(AdReward)> onReward;
  if (t.rewarded)
    onReward = [self, mr, guard, cb](AdReward reward) {
      PrimaryFullScreenPool* p = self.Get();
      if (!p || !mr.IsValid() || guard->reward) return;
      guard->reward = true;
      fw::Log::Debug("Reward {} Granted : {}", reward.type, reward.amount);
      mr->BroadcastAdResult(p->WithHook(cb.onRewardGranted, kReward));
    };
  ad->Show(onReward);
  // A lost close or failure event would leave the "ad on screen" flag set for good.
  auto closed = events.closed;
  // The watch ends a showing through the same handlers as the network, so the guard still applies
  // and a late real event is ignored.
  auto failed = events.failedToShow;
  StartRoutine(FullScreenWatch::Watch(
      fmt::format("{}{}", t.adjective, UnitText(index)), [guard] { return guard->ended; },
      [guard, closed, failed](bool seen) {
        // An ad that was seen or reported open has been on screen, so its missing end counts as a
        // close; otherwise it counts as a failure to show.
        if (seen || guard->opened) closed();
        else failed(AdError{-1, "NO_ANSWER", "The network never answered the show request."});
      }));
}

// Reports one paid value to two analytics services under the configured unit id, which in
// development builds is not the test unit actually loaded. The ad pointer may be null if the ad
// was released first.
void PrimaryFullScreenPool::ForwardPaid(int index, AdValue value, const std::shared_ptr<PrimaryFullScreenAd>& ad) {
  const auto& t = traits();
  std::string unitId = index < static_cast<int>(_adUnits.size()) ? _adUnits[static_cast<size_t>(index)].AdUnitID : "";
  switch (t.format) {
    case AdFormat::Interstitial:
      SolarEngineManager::trackAdmobAdImpression(AdFormat::Interstitial, value, ad.get());
      ILRDAnalytics::ReportRevenue_Admob(value, AdFormat::Interstitial, unitId);
      break;
    case AdFormat::Rewarded:
      SolarEngineManager::trackAdmobAdImpression(AdFormat::Rewarded, value, ad.get());
      ILRDAnalytics::ReportRevenue_Admob(value, AdFormat::Rewarded, unitId);
      break;
    case AdFormat::AppOpen:
      SolarEngineManager::trackAdmobAdImpression(AdFormat::AppOpen, value, ad.get());
      ILRDAnalytics::ReportRevenue_Admob(value, AdFormat::AppOpen, unitId);
      break;
    default: break;  // rewarded interstitials forward nothing
  }
}

// Shows the unit now, or loads it once and shows it on success. A failed load shows nothing and is
// not retried, and _lastAdIndex is left alone.
void PrimaryFullScreenPool::Instant(int adIndex, PrimaryAdCallbacks cb) {
  if (!ValidIndex(adIndex, "instant")) return;
  const auto& t = traits();
  fw::Ref<PrimaryFullScreenPool> self(this);
  auto showNow = [self, adIndex, cb] {
    PrimaryFullScreenPool* p = self.Get();
    if (!p) return;
    fw::Log::Debug("{}{}", p->traits().instantShow, p->UnitText(adIndex));
    p->ShowUnit(adIndex, false, false, cb);
  };
  if (IsAdAvailable(adIndex)) {
    fw::Log::Debug("{}{}", t.alreadyLoaded, UnitText(adIndex));
    showNow();
    return;
  }
  fw::Log::Debug("{}{}", t.instantLoad, UnitText(adIndex));
  PrimaryAdCallbacks loadCb = cb;
  loadCb.onLoadSuccess = Then(cb.onLoadSuccess, showNow);
  LoadUnit(adIndex, false, loadCb);
}

// A negative index clears every unit. stopReloading also ends the pool's retry series, even when a
// single unit is named.
void PrimaryFullScreenPool::Destroy(int adIndex, bool stopReloading) {
  if (stopReloading) ResetPool();
  for (int i = 0; i < static_cast<int>(_adUnits.size()); ++i) {
    if (adIndex >= 0 && i != adIndex) continue;
    auto& u = _adUnits[static_cast<size_t>(i)];
    if (u.ad) u.ad->Destroy();
    u.ad.reset();
    // Tokens start at 1, so 0 matches no load: an answer still on its way has its ad destroyed,
    // and its timeout ends without effect.
    u.loadToken = 0;
    if (stopReloading) ResetUnit(i);
  }
}

// Clears both flags because ReloadUnit accepts either. A load in flight goes on, but its failure
// no longer starts a retry; an ad already held is kept.
void PrimaryFullScreenPool::ResetRetries(int adIndex) {
  if (!ValidIndex(adIndex, "stop retries")) return;
  fw::Log::Debug("{}{}", traits().stopped, adIndex);
  _adUnits[static_cast<size_t>(adIndex)]._reloadOnLoadFail = false;
  _adUnits[static_cast<size_t>(adIndex)].retryFlagAside = false;
  ResetUnit(adIndex);
}
