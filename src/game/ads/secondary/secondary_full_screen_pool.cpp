/*
 * Runs a pool of full-screen AppLovin ad units from load to close. Load and LoadAuto lead to
 * LoadUnit, which sends the request; Show leads to ShowUnit and starts a watch. The SDK's answers
 * come back through one listener that turns the ad unit identifier into an index and calls the
 * matching On method. A unit's loading and showing flags accept one end per attempt, and its
 * tokens keep an old timer from ending a newer attempt.
 */
#include "game/ads/secondary/secondary_full_screen_pool.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ads/full_screen_watch.h"
#include "game/ads/secondary/applovin_manager.h"
#include "game/platform/analytics_service.h"
#include "game/platform/platform_services.h"
#include "game/telemetry/solar_engine_manager.h"

// Fills a local unit and moves it into out only at the end, so a failed read leaves out as it was.
fw::Status fw::FieldTraits<SecondaryAdUnit>::Read(const fw::Json& j, SecondaryAdUnit& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("AdUnitID") || !j["AdUnitID"].is_string())
    return fw::MakeError(ctx.Where() + "an ad unit needs an \"AdUnitID\" text");
  SecondaryAdUnit u;
  u.AdUnitID = j["AdUnitID"].get<std::string>();
  if (j.contains("ExcludeFromAutoplay"))
    if (auto s = fw::FieldTraits<bool>::Read(j["ExcludeFromAutoplay"], u.ExcludeFromAutoplay, ctx); !s) return s;
  out = std::move(u);
  return {};
}

void SecondaryFullScreenPool::OnDestroy() {
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (m && m->sdk && m_subscription) m->sdk->Unsubscribe(m_subscription);
  m_subscription = 0;
}

// Points into the manager, so callers fetch it for each use and must accept null: there may be no
// manager, and formats other than interstitial and rewarded have no flag.
bool* SecondaryFullScreenPool::ActiveFlag() const {
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (!m) return nullptr;
  if (traits().format == AdFormat::Interstitial) return &m->InterstitialAdActive;
  if (traits().format == AdFormat::Rewarded) return &m->RewardedAdActive;
  return nullptr;
}

int SecondaryFullScreenPool::IndexOf(const std::string& id) const {
  auto it = _adIndexes.find(id);
  return it == _adIndexes.end() ? -1 : it->second;
}

bool SecondaryFullScreenPool::ValidIndex(int index, const char* operation) const {
  if (index >= 0 && index < static_cast<int>(_adUnits.size())) return true;
  fw::Log::Warning("Applovin - {} {}: unit index {} is outside the {} units", gameObject()->name, operation, index, _adUnits.size());
  return false;
}

std::string SecondaryFullScreenPool::UnitText(int index) const {
  return fmt::format("{} with ID : {}", index, index >= 0 && index < static_cast<int>(_adUnits.size()) ? _adUnits[static_cast<size_t>(index)].AdUnitID : "");
}

// Returns without setting _initialized while the manager or its SDK is not there, so the next Load
// or Show tries again. Once it is set, later calls return at once and do not subscribe again.
void SecondaryFullScreenPool::EnsureInitialized() {
  if (_initialized) return;
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (!m || !m->sdk) return;
  _initialized = true;
  for (int i = 0; i < static_cast<int>(_adUnits.size()); ++i) {
    if (_adIndexes.count(_adUnits[static_cast<size_t>(i)].AdUnitID))
      fw::Log::Warning("Applovin - {}: ad unit {} appears twice; events go to its first unit", gameObject()->name, _adUnits[static_cast<size_t>(i)].AdUnitID);
    else
      _adIndexes[_adUnits[static_cast<size_t>(i)].AdUnitID] = i;
    _adUnits[static_cast<size_t>(i)]._retryAttempt = 2;
  }
  fw::Ref<SecondaryFullScreenPool> self(this);
  // An answer can arrive after the pool is gone or for an identifier outside this pool; both give
  // -1, and the handlers below drop it before touching self.
  auto route = [self](const std::string& id) {
    SecondaryFullScreenPool* p = self.Get();
    return p ? p->IndexOf(id) : -1;
  };
  SecondaryAdListener l;
  l.loaded = [self, route](const std::string& id, const SecondaryAdInfo&) {
    int i = route(id);
    if (i >= 0) self->OnLoaded(i);
  };
  l.loadFailed = [self, route](const std::string& id, const SecondaryErrorInfo& e) {
    int i = route(id);
    if (i >= 0) self->OnLoadFailed(i, e);
  };
  l.displayFailed = [self, route](const std::string& id, const SecondaryErrorInfo& e, const SecondaryAdInfo&) {
    int i = route(id);
    if (i < 0) return;
    fw::Log::Debug("{}{} with error code: {}", self->traits().displayFailed, i, e.codeName);
    self->OnDisplayFailed(i);
  };
  l.displayed = [self, route](const std::string& id, const SecondaryAdInfo&) {
    int i = route(id);
    if (i >= 0) self->OnDisplayed(i);
  };
  l.hidden = [self, route](const std::string& id, const SecondaryAdInfo&) {
    int i = route(id);
    if (i >= 0) self->OnHidden(i);
  };
  l.revenuePaid = [self, route](const std::string& id, const SecondaryAdInfo& info) {
    int i = route(id);
    if (i >= 0) self->OnRevenue(i, info);
  };
  l.reward = [self, route](const std::string& id, const AdReward&, const SecondaryAdInfo&) {
    int i = route(id);
    if (i >= 0) self->OnReward(i);
  };
  m_subscription = m->sdk->Subscribe(traits().format, std::move(l));
}

// Picks the unit for the next automatic load and moves the cursor past it to the next unit that is
// not excluded. With three units of which unit 1 is excluded, a cursor at 0 returns 0 and lands on
// 2; the next call returns 2 and lands on 0.
int SecondaryFullScreenPool::AdIDIndex() {
  int n = static_cast<int>(_adUnits.size());
  if (n == 0) return -1;
  if (_adIDIndex < 0 || _adIDIndex >= n) _adIDIndex = 0;
  for (int tries = 0; _adUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay; ++tries) {
    if (tries >= n) {
      fw::Log::Warning("Applovin - every unit of {} is excluded from automatic loads; nothing is loaded", gameObject()->name);
      return -1;
    }
    _adIDIndex = (_adIDIndex + 1) % n;
  }
  int chosen = _adIDIndex;
  _adIDIndex = (_adIDIndex + 1) % n;
  for (int k = 0; k < n && _adUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay; ++k) _adIDIndex = (_adIDIndex + 1) % n;
  return chosen;
}

// A negative index asks about _loadedAdIndex. Without a manager or SDK, or with an index outside
// the list, the answer is false.
bool SecondaryFullScreenPool::IsAdAvailable(int adIndex) const {
  int i = adIndex < 0 ? _loadedAdIndex : adIndex;
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (!m || !m->sdk || i < 0 || i >= static_cast<int>(_adUnits.size())) return false;
  return m->sdk->IsReady(traits().format, _adUnits[static_cast<size_t>(i)].AdUnitID);
}

void SecondaryFullScreenPool::Load(int adIndex, bool reload, AdAction onLoadSuccess, AdAction onLoadFail) {
  EnsureInitialized();
  if (!ValidIndex(adIndex, "load")) return;
  const auto& t = traits();
  if (IsAdAvailable(adIndex)) {
    fw::Log::Debug("{}{} already loaded", t.alreadyLoaded, UnitText(adIndex));
    _loadedAdIndex = adIndex;
    return;
  }
  fw::Log::Debug("{}{}", t.load, UnitText(adIndex));
  auto& u = _adUnits[static_cast<size_t>(adIndex)];
  u._onLoadSuccess = std::move(onLoadSuccess);
  u._onLoadFail = std::move(onLoadFail);
  u._reloadOnLoadFail = reload;
  LoadUnit(adIndex);
}

void SecondaryFullScreenPool::LoadUnit(int index) {
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (!m || !m->sdk) return;
  auto& u = _adUnits[static_cast<size_t>(index)];
  // Set before the request goes out: an answer is dropped while loading is false, even one raised
  // inside the SDK call.
  u.loading = true;
  uint64_t token = ++u.loadToken;
  m->sdk->Load(traits().format, u.AdUnitID);
  // Networks lose a load's answer now and then; without one the unit would wait for good and
  // its retries would never start. No answer in time counts as a failed load.
  StartRoutine(LoadTimeout(index, token));
}

// Suppose load 1 is answered after 5 seconds and load 2 starts at second 10. With the default of
// 30, the first timer wakes at second 30, sees loadToken 2 instead of 1 and ends; load 2 has its
// own timer until second 40.
fw::Routine SecondaryFullScreenPool::LoadTimeout(int index, uint64_t token) {
  co_await fw::WaitForSecondsRealtime(static_cast<float>(loadTimeoutSeconds));
  if (index >= static_cast<int>(_adUnits.size())) co_return;
  const auto& u = _adUnits[static_cast<size_t>(index)];
  if (!u.loading || u.loadToken != token) co_return;
  OnLoadFailed(index, {-1001, "Timeout", "No answer from the network in time."});
}

void SecondaryFullScreenPool::LoadAuto() {
  _autoLoad = true;
  if (_adUnits.empty()) {
    fw::Log::Warning("Applovin - {} has no ad units; nothing is loaded", gameObject()->name);
    return;
  }
  int i = AdIDIndex();
  if (i < 0) return;
  // No unit-level retry is asked for: OnLoadFailed retries automatic mode through the pool, and a
  // second retry would load the same unit beside it.
  Load(i, false, {}, {});
}

// Counting starts at 2 and OnLoadFailed raises it first, so the first failure after a reset asks
// BackOffSeconds for attempt 3.
void SecondaryFullScreenPool::ResetUnit(int index) {
  auto& u = _adUnits[static_cast<size_t>(index)];
  u._retryAttempt = 2;
  if (ApplovinManager* m = ApplovinManager::Main.Get()) m->StopReloading(u._reloadRoutine);
  u._reloadRoutine = {};
}

void SecondaryFullScreenPool::ResetPool() {
  _retryAttempt = 2;
  if (ApplovinManager* m = ApplovinManager::Main.Get()) m->StopReloading(_reloadRoutine);
  _reloadRoutine = {};
}

void SecondaryFullScreenPool::ResetRetries(int adIndex) {
  if (!ValidIndex(adIndex, "stop retries")) return;
  fw::Log::Debug("{}{}", traits().stopped, adIndex);
  // Cleared as well as the timer, so a load that is still out does not schedule a new retry when
  // it fails. Automatic mode's pool retry is not touched.
  _adUnits[static_cast<size_t>(adIndex)]._reloadOnLoadFail = false;
  ResetUnit(adIndex);
}

void SecondaryFullScreenPool::OnLoaded(int i) {
  auto& u = _adUnits[static_cast<size_t>(i)];
  // Drops a repeated answer and one that arrives after the timeout already counted this load as
  // failed.
  if (!u.loading) return;
  u.loading = false;
  fw::Log::Debug("{}{}", traits().loaded, UnitText(i));
  ResetUnit(i);
  RunAction(u._onLoadSuccess);
  if (_autoLoad) {
    _loadedAdIndex = i;
    ResetPool();
  }
}

void SecondaryFullScreenPool::OnLoadFailed(int i, const SecondaryErrorInfo& error) {
  auto& u = _adUnits[static_cast<size_t>(i)];
  if (!u.loading) return;
  u.loading = false;
  fw::Log::Warning("{}{} with error code: {}", traits().loadFailed, i, error.codeName);
  ApplovinManager* m = ApplovinManager::Main.Get();
  fw::Ref<SecondaryFullScreenPool> self(this);
  if (u._reloadOnLoadFail && m) {
    ++u._retryAttempt;
    u._reloadRoutine = m->ReloadAd(
        BackOffSeconds(u._retryAttempt), [self, i] { if (self.IsValid()) self->LoadUnit(i); },
        [self, i] { if (self.IsValid()) self->ResetUnit(i); });
  }
  RunAction(u._onLoadFail);
  // This retry goes through LoadAuto, so it moves on to the next unit in turn, while the retry
  // above repeats the failed one. Its count belongs to the pool, so failures of different units
  // add up.
  if (_autoLoad && m) {
    ++_retryAttempt;
    float delay = BackOffSeconds(_retryAttempt);
    _reloadRoutine = m->ReloadAd(delay, [self] { if (self.IsValid()) self->LoadAuto(); }, [self] { if (self.IsValid()) self->ResetPool(); });
    fw::Log::Debug("Applovin - Load failed: {}\nRetrying in {}s...", error.codeName, delay);
  }
}

void SecondaryFullScreenPool::OnDisplayFailed(int i) {
  auto& u = _adUnits[static_cast<size_t>(i)];
  if (!u.showing) return;
  u.showing = false;
  if (u._reloadOnComplete) LoadUnit(i);
  // Moved out and cleared before running, so one Show call runs it at most once. The closed
  // callback is dropped with it, since a failed showing does not close.
  AdAction fail = std::move(u._onViewFail);
  u._onViewFail = {};
  u._onClosed = {};
  RunAction(fail);
  if (bool* a = ActiveFlag()) *a = false;
  AfterDisplayFailed(i);
  if (_autoLoad) LoadAuto();
}

void SecondaryFullScreenPool::OnDisplayed(int i) {
  auto& u = _adUnits[static_cast<size_t>(i)];
  fw::Log::Debug("{}{}", traits().displayed, UnitText(i));
  AdAction success = std::move(u._onViewSuccess);
  u._onViewSuccess = {};
  RunAction(success);
}

void SecondaryFullScreenPool::OnHidden(int i) {
  auto& u = _adUnits[static_cast<size_t>(i)];
  if (!u.showing) return;
  u.showing = false;
  fw::Log::Debug("{}{}", traits().closed, UnitText(i));
  if (u._reloadOnComplete) LoadUnit(i);
  AdAction closed = std::move(u._onClosed);
  u._onClosed = {};
  u._onViewFail = {};
  RunAction(closed);
  if (bool* a = ActiveFlag()) *a = false;
  if (_autoLoad) LoadAuto();
}

// OnHidden leaves the reward callback in place, so a reward event that comes after the close is
// still granted. Taking it out of the unit keeps a repeated event from granting twice.
void SecondaryFullScreenPool::OnReward(int i) {
  auto& u = _adUnits[static_cast<size_t>(i)];
  fw::Log::Debug("{}{}", traits().reward, UnitText(i));
  AdAction reward = std::move(u._onRewardGranted);
  u._onRewardGranted = {};
  RunAction(reward);
}

void SecondaryFullScreenPool::OnRevenue(int i, const SecondaryAdInfo& info) {
  auto& u = _adUnits[static_cast<size_t>(i)];
  // One paid impression is one record, however often the network repeats it.
  if (u.paidToken == u.showToken) {
    fw::Log::Debug("{}{} again; the doubled paid event is not reported", traits().paid, i);
    return;
  }
  // A paid event during showing 1 stores 1 here and a repeat is dropped; showing 2 raises
  // showToken to 2, so its first paid event counts again.
  u.paidToken = u.showToken;
  fw::Log::Debug("{}{}", traits().paid, i);
  ReportRevenue(info);
}

void SecondaryFullScreenPool::ReportRevenue(const SecondaryAdInfo& info) {
  if (auto analytics = Platform().analytics)
    analytics->LogEvent("ad_impression", {{"ad_platform", std::string("AppLovin")},
                                          {"ad_source", info.networkName},
                                          {"ad_unit_name", info.adUnitIdentifier},
                                          {"ad_format", info.adFormat},
                                          {"value", info.revenue},
                                          {"currency", std::string("USD")}});
  SolarEngineManager::trackMaxImpression(info);
}

void SecondaryFullScreenPool::Show(int adIndex, bool reload, AdAction onViewSuccess, AdAction onViewFail, AdAction onClosed,
                                   AdAction onRewardGranted) {
  EnsureInitialized();
  // Automatic mode ignores the caller's index: asked for unit 2 with reload while _loadedAdIndex
  // is 1, it shows unit 1 and turns reload off, because OnHidden and OnDisplayFailed already call
  // LoadAuto. Outside it, unit 2 is shown and reload stays on; a negative index falls back to
  // _loadedAdIndex.
  if (_autoLoad) adIndex = _loadedAdIndex;
  int index = adIndex;
  if (adIndex < 0) index = _loadedAdIndex;
  else reload = reload && !_autoLoad;
  if (!ValidIndex(index, "show")) return;
  fw::Log::Debug("{}{}", traits().show, UnitText(index));
  auto& u = _adUnits[static_cast<size_t>(index)];
  if (!IsAdAvailable(index) && traits().loggedNotReady) fw::Log::Warning("{}", traits().notReady);
  u._onViewSuccess = std::move(onViewSuccess);
  u._onViewFail = std::move(onViewFail);
  u._onClosed = std::move(onClosed);
  u._onRewardGranted = std::move(onRewardGranted);
  u._reloadOnComplete = reload;
  // The callbacks, this flag and the active flag are set before ShowUnit, so events raised inside
  // that call find them.
  u.showing = true;
  if (bool* a = ActiveFlag()) *a = true;
  ShowUnit(index);
  WatchShowing(index);
}

void SecondaryFullScreenPool::WatchShowing(int index) {
  // A lost hidden or failure event would leave the "ad on screen" flag set for good.
  uint64_t token = ++_adUnits[static_cast<size_t>(index)].showToken;
  fw::Ref<SecondaryFullScreenPool> self(this);
  // The token is captured by value: if showing 3 has ended and showing 4 is up, the watch of
  // showing 3 sees showToken 4 and counts itself as finished.
  auto pending = [self, index, token] {
    SecondaryFullScreenPool* p = self.Get();
    if (!p || index >= static_cast<int>(p->_adUnits.size())) return false;
    const auto& unit = p->_adUnits[static_cast<size_t>(index)];
    return unit.showing && unit.showToken == token;
  };
  StartRoutine(FullScreenWatch::Watch(
      fmt::format("{}{}", traits().show, UnitText(index)), [pending] { return !pending(); },
      [self, index, pending](bool seen) {
        // A real event may have ended the showing already. Otherwise a showing the watch has seen
        // ends as closed and runs the closed callback, and one it has not seen ends as failed.
        if (!pending()) return;
        if (seen) self->OnHidden(index);
        else self->OnDisplayFailed(index);
      }));
}

void SecondaryFullScreenPool::ShowUnit(int index) {
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (m && m->sdk) m->sdk->Show(traits().format, _adUnits[static_cast<size_t>(index)].AdUnitID);
}
