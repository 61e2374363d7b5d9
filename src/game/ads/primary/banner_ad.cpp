/*
 * Loads banner views for a pool of configured units, retries failed loads, and shows, moves or
 * destroys the views. Both load entry points end in LoadUnit, which replaces the unit's view,
 * attaches event handlers and then sends the request. A negative index takes the next unit in
 * rotation and the pool retries it; an explicit index is retried by the unit itself, with its own
 * counter and routine. Handlers look their unit up again before acting, because the component, the
 * manager or the view may be gone by then. Loading needs AdManager::Main with an SDK, otherwise
 * nothing is requested.
 */
#include "game/ads/primary/banner_ad.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ads/primary/ad_manager.h"
#include "game/telemetry/ilrd_analytics.h"
#include "game/telemetry/solar_engine_manager.h"

// Accepts an integer from 0 to 6 or the name AdPositionName gives for one of those values, so 7
// and 3.0 are refused. The native pool reads its template positions through this too. On an error
// out keeps its previous value.
fw::Status ReadAdPosition(const fw::Json& j, AdPosition& out, const fw::FieldContext& ctx) {
  if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= 6) {
    out = static_cast<AdPosition>(j.get<int>());
    return {};
  }
  if (j.is_string())
    for (int i = 0; i <= 6; ++i)
      if (AdPositionName(static_cast<AdPosition>(i)) == j.get<std::string>()) {
        out = static_cast<AdPosition>(i);
        return {};
      }
  return fw::MakeError(ctx.Where() + "an ad position is Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight or Center, not " + j.dump());
}

// Fills a local unit and moves it into out at the end, so a bad optional value leaves out as it
// was. An absent optional key keeps the struct's default. The view, the loaded flag and the retry
// state are never read from the data.
fw::Status fw::FieldTraits<BannerAd::BannerAdUnit>::Read(const fw::Json& j, BannerAd::BannerAdUnit& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("AdUnitID") || !j["AdUnitID"].is_string())
    return fw::MakeError(ctx.Where() + "a banner unit needs an \"AdUnitID\" text");
  BannerAd::BannerAdUnit u;
  u.AdUnitID = j["AdUnitID"].get<std::string>();
  if (j.contains("ExcludeFromAutoplay")) {
    if (fw::Status s = fw::FieldTraits<bool>::Read(j["ExcludeFromAutoplay"], u.ExcludeFromAutoplay, ctx); !s) return s;
  }
  if (j.contains("_adPosition")) {
    if (fw::Status s = ReadAdPosition(j["_adPosition"], u._adPosition, ctx); !s) return s;
  }
  if (j.contains("_bannerType")) {
    int t = 0;
    if (fw::Status s = fw::FieldTraits<int>::Read(j["_bannerType"], t, ctx); !s) return s;
    // Without this check a 7 would be cast silently and LoadUnit would treat it as adaptive.
    if (t < 0 || t > 2) return fw::MakeError(ctx.Where() + "_bannerType is 0 (Normal), 1 (Adaptive) or 2 (Rectangle)");
    u._bannerType = static_cast<BannerAd::BannerAdUnit::BannerType>(t);
  }
  out = std::move(u);
  return {};
}

void BannerAd::Describe(fw::TypeBuilder<BannerAd>& t) {
  t.Field("_bannerAdUnits", &BannerAd::_bannerAdUnits)
      .Method("LoadBannerAdAuto", &BannerAd::LoadBannerAdAuto)
      .Method("LoadBannerAdAtIndex", &BannerAd::LoadBannerAdAtIndex)
      .Method("LoadCollapsibleBannerAd", &BannerAd::LoadCollapsibleBannerAd);
}
FW_REGISTER_COMPONENT(BannerAd)

bool BannerAd::ValidIndex(int index) const {
  if (index >= 0 && index < static_cast<int>(_bannerAdUnits.size())) return true;
  fw::Log::Warning("Admob - Banner pool: unit index {} is outside the {} units", index, _bannerAdUnits.size());
  return false;
}

// Returns the unit for the next automatic load, or -1 when the pool is empty or every unit is
// excluded. With three units, the cursor at 1 and unit 1 excluded, it steps to 2, returns 2 and
// leaves the cursor at 0.
int BannerAd::AdIDIndex() {
  int n = static_cast<int>(_bannerAdUnits.size());
  if (n == 0) return -1;
  if (_adIDIndex < 0 || _adIDIndex >= n) _adIDIndex = 0;
  for (int tries = 0; _bannerAdUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay; ++tries) {
    // After n steps the cursor has passed each unit once and is back where it began; without this
    // limit a fully excluded pool would loop forever.
    if (tries >= n) {
      fw::Log::Warning("Admob - every banner unit is excluded from automatic loads; nothing is loaded");
      return -1;
    }
    _adIDIndex = (_adIDIndex + 1) % n;
  }
  int chosen = _adIDIndex;
  _adIDIndex = (_adIDIndex + 1) % n;
  return chosen;
}

// Ends a run of automatic retries, so the next failure counts from 1 again. The count is cleared
// even when there is no manager to take the routine handle.
void BannerAd::ResetPool() {
  _adRequestsSent = 0;
  if (AdManager* m = AdManager::Main.Get()) m->StopReloadingLater(_adReloadRoutine);
}

void BannerAd::ResetUnit(int index) {
  auto& u = _bannerAdUnits[static_cast<size_t>(index)];
  u._adRequestsSent = 0;
  if (AdManager* m = AdManager::Main.Get()) m->StopReloadingLater(u._adReloadRoutine);
}

// An automatic load passes reload as false and hangs the pool's retry on the failure callback, so
// a retry goes back through AdIDIndex. With two eligible units, if unit 0 fails the count becomes
// 1 and unit 1 is requested after BackOffSeconds(1). An explicit index passes reload as true, and
// LoadUnit keeps retrying that same unit.
void BannerAd::LoadBannerAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail, AdAction onViewSuccess) {
  if (_bannerAdUnits.empty()) {
    fw::Log::Warning("Admob - Banner pool {} has no ad units; nothing is loaded", gameObject()->name);
    return;
  }
  if (adIndex < 0) {
    if (_adIDIndex < 0 || _adIDIndex >= static_cast<int>(_bannerAdUnits.size())) _adIDIndex = 0;
    fw::Log::Debug("Admob - Loading Banner Ad at Index : {} with ID : {}", _adIDIndex, _bannerAdUnits[static_cast<size_t>(_adIDIndex)].AdUnitID);
    int chosen = AdIDIndex();
    if (chosen < 0) return;
    fw::Ref<BannerAd> self(this);
    AdAction retry = [self, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess] {
      BannerAd* p = self.Get();
      AdManager* m = AdManager::Main.Get();
      if (!p || !m) return;
      ++p->_adRequestsSent;
      p->_adReloadRoutine = m->ReloadAd(
          BackOffSeconds(p->_adRequestsSent),
          [self, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess] {
            if (self.IsValid()) self->LoadBannerAd(-1, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess);
          },
          [self] { if (self.IsValid()) self->ResetPool(); });
    };
    LoadUnit(chosen, false, false, onAdRequested, Then(onLoadSuccess, [self] { if (self.IsValid()) self->ResetPool(); }),
             Then(onLoadFail, retry), onViewSuccess);
    return;
  }
  if (!ValidIndex(adIndex)) return;
  fw::Log::Debug("Admob - Loading Banner Ad at Index : {} with ID : {}", adIndex, _bannerAdUnits[static_cast<size_t>(adIndex)].AdUnitID);
  LoadUnit(adIndex, true, false, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess);
}

// There is no automatic choice here: -1 fails ValidIndex and only logs a warning.
void BannerAd::CollapsibleBannerAd(int adIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail, AdAction onViewSuccess) {
  if (!ValidIndex(adIndex)) return;
  fw::Log::Debug("Admob - Loading Banner Ad at Index : {} with ID : {}", adIndex, _bannerAdUnits[static_cast<size_t>(adIndex)].AdUnitID);
  LoadUnit(adIndex, false, true, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess);
}

// The index is used unchecked, so callers must validate it. Without a manager or SDK this returns
// without running a callback. The old view is destroyed first, so the unit has no banner to show
// until the new one loads.
void BannerAd::LoadUnit(int index, bool reload, bool collapsible, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail,
                        AdAction onViewSuccess) {
  AdManager* m = AdManager::Main.Get();
  if (!m || !m->sdk) return;
  auto& u = _bannerAdUnits[static_cast<size_t>(index)];
  if (u.view) u.view->Destroy();
  BannerSize size = u._bannerType == BannerAdUnit::BannerType::Normal     ? BannerSize::Standard
                    : u._bannerType == BannerAdUnit::BannerType::Rectangle ? BannerSize::MediumRectangle
                                                                           : BannerSize::AnchoredAdaptive;
  std::string id = engine().settings().developmentBuild ? std::string(TEST_AD_ID) : u.AdUnitID;
  auto view = m->sdk->CreateBannerView(id, size, u._adPosition);
  u.view = view;
  u.isBannerLoaded = false;
  view->Hide();
  fw::Ref<BannerAd> self(this);
  fw::Ref<AdManager> mr(m);
  // A strong pointer inside handlers given to the view could make the view keep itself alive. The
  // weak one avoids that and still lets current() compare it with the unit's present view.
  std::weak_ptr<PrimaryBannerView> weakView = view;
  auto current = [self, index, weakView]() -> BannerAdUnit* {
    BannerAd* p = self.Get();
    if (!p || index >= static_cast<int>(p->_bannerAdUnits.size())) return nullptr;
    auto& unit = p->_bannerAdUnits[static_cast<size_t>(index)];
    auto v = weakView.lock();
    return v && unit.view == v ? &unit : nullptr;  // events of a replaced view are not taken
  };
  PrimaryBannerEvents events;
  events.loaded = [self, mr, index, current, onLoadSuccess] {
    BannerAdUnit* unit = current();
    // A repeated loaded event from a view already marked as loaded is dropped, so the success
    // callback does not run again.
    if (!unit || !mr.IsValid() || unit->isBannerLoaded) return;
    fw::Log::Debug("Admob - Banner ad Loaded.");
    unit->isBannerLoaded = true;
    self->ResetUnit(index);
    mr->BroadcastAdResult(Then(onLoadSuccess, [mr] { if (mr.IsValid()) mr->BannerAdEvents.OnAdLoadSuccess.Invoke(); }));
  };
  events.loadFailed = [self, mr, index, current, reload, collapsible, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess](AdError e) {
    BannerAdUnit* unit = current();
    if (!unit || !mr.IsValid()) return;
    fw::Log::Warning("Admob - Banner ad Failed to Load. {}", e.message);
    unit->isBannerLoaded = false;
    // A collapsible failure leaves the unit's retry state alone. For other loads without reload,
    // the unit's state is cleared, and a pool retry, if there is one, runs from onLoadFail.
    if (!collapsible) {
      if (reload) {
        ++unit->_adRequestsSent;
        unit->_adReloadRoutine = mr->ReloadAd(
            BackOffSeconds(unit->_adRequestsSent),
            [self, index, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess] {
              if (self.IsValid()) self->LoadUnit(index, true, false, onAdRequested, onLoadSuccess, onLoadFail, onViewSuccess);
            },
            [self, index] { if (self.IsValid()) self->ResetUnit(index); });
      } else {
        self->ResetUnit(index);
      }
    }
    mr->BroadcastAdResult(Then(onLoadFail, [mr] { if (mr.IsValid()) mr->BannerAdEvents.OnAdLoadFail.Invoke(); }));
  };
  events.impression = [mr, current, onViewSuccess] {
    if (!current() || !mr.IsValid()) return;
    fw::Log::Debug("Banner ad recorded an impression.");
    mr->BroadcastAdResult(Then(onViewSuccess, [mr] { if (mr.IsValid()) mr->BannerAdEvents.OnAdViewSuccess.Invoke(); }));
  };
  events.paid = [current, weakView](AdValue value) {
    BannerAdUnit* unit = current();
    auto v = weakView.lock();
    if (!unit || !v) return;
    SolarEngineManager::trackAdmobAdBannerImpression(value, v->adUnitId(), v->responseInfo().adSourceName);
    // This uses the configured unit id, even in a development build where the view was created
    // with TEST_AD_ID.
    ILRDAnalytics::ReportRevenue_Admob(value, AdFormat::Banner, unit->AdUnitID);
  };
  // The handlers are attached before LoadAd so that an early event is not missed.
  view->SetEvents(events);
  view->LoadAd(m->GenerateAdRequest(collapsible, Then(onAdRequested, [mr] { if (mr.IsValid()) mr->BannerAdEvents.OnAdRequested.Invoke(); })));
}

// A negative index addresses all units, while one past the end matches none and does nothing.
void BannerAd::ToggleBannerAd(int adIndex, bool show) {
  for (int i = 0; i < static_cast<int>(_bannerAdUnits.size()); ++i) {
    if (adIndex >= 0 && i != adIndex) continue;
    auto& u = _bannerAdUnits[static_cast<size_t>(i)];
    if (!u.view) continue;
    if (show) u.view->Show();
    else u.view->Hide();
  }
}

void BannerAd::SetBannerAdPosition(int adIndex, AdPosition position) {
  if (!ValidIndex(adIndex)) return;
  auto& u = _bannerAdUnits[static_cast<size_t>(adIndex)];
  // Stored even without a view, so the next view created for this unit uses the new anchor.
  u._adPosition = position;
  if (u.view) u.view->SetPosition(position);
}

bool BannerAd::IsAdAvailable(int adIndex) const {
  if (adIndex < 0 || adIndex >= static_cast<int>(_bannerAdUnits.size())) return false;
  const auto& u = _bannerAdUnits[static_cast<size_t>(adIndex)];
  return u.view && u.isBannerLoaded;
}

// stopReloading also ends the pool's automatic retries, even when adIndex names a single unit.
// Without it, a retry already scheduled is left in place and can create a new view.
void BannerAd::DestroyBannerAd(int adIndex, bool stopReloading) {
  if (stopReloading) ResetPool();
  for (int i = 0; i < static_cast<int>(_bannerAdUnits.size()); ++i) {
    if (adIndex >= 0 && i != adIndex) continue;
    auto& u = _bannerAdUnits[static_cast<size_t>(i)];
    if (u.view) u.view->Destroy();
    // Once the view is dropped, current() returns null for its handlers and late events are
    // ignored.
    u.view.reset();
    u.isBannerLoaded = false;
    if (stopReloading) ResetUnit(i);
  }
}
