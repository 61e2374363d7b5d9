/*
 * Loads, shows, hides and destroys a list of banner units through the SDK held by the
 * ApplovinManager. The first load builds an id-to-index map and subscribes to SDK events, which
 * drive the rest: a loaded event marks the unit ready and may show it, a failed one can schedule
 * another LoadUnit with back-off, and a paid one is reported to analytics. Calls and events meet
 * in the unit's own flags and actions, so LoadBannerAd stores the actions before it starts the
 * load. OnDestroy ends the subscription.
 */
#include "game/ads/secondary/secondary_banner_pool.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ads/primary/banner_ad.h"
#include "game/ads/secondary/applovin_manager.h"
#include "game/platform/analytics_service.h"
#include "game/platform/platform_services.h"
#include "game/telemetry/firebase_manager.h"
#include "game/telemetry/solar_engine_manager.h"

fw::Status fw::FieldTraits<SecondaryBannerUnit>::Read(const fw::Json& j, SecondaryBannerUnit& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("AdUnitID") || !j["AdUnitID"].is_string())
    return fw::MakeError(ctx.Where() + "a banner unit needs an \"AdUnitID\" text");
  // Reading goes into a local unit so that an error in a later field leaves out untouched. Only
  // AdUnitID is required; absent fields keep the defaults of the struct.
  SecondaryBannerUnit u;
  u.AdUnitID = j["AdUnitID"].get<std::string>();
  if (j.contains("isAdaptive")) if (auto s = fw::FieldTraits<bool>::Read(j["isAdaptive"], u.isAdaptive, ctx); !s) return s;
  if (j.contains("_bannerPosition")) if (auto s = ReadAdPosition(j["_bannerPosition"], u._bannerPosition, ctx); !s) return s;
  if (j.contains("_backgroundColor")) if (auto s = fw::FieldTraits<glm::vec4>::Read(j["_backgroundColor"], u._backgroundColor, ctx); !s) return s;
  out = std::move(u);
  return {};
}

namespace {
const char* Word(bool mrec) { return mrec ? "MRec Banner" : "Banner"; }
}  // namespace

void SecondaryBannerPool::OnDestroy() {
  ApplovinManager* m = ApplovinManager::Main.Get();
  // The subscription is 0 until EnsureInitialized has subscribed, so a pool that never loaded has
  // nothing to remove.
  if (m && m->sdk && m_subscription) m->sdk->Unsubscribe(m_subscription);
  m_subscription = 0;
}

bool SecondaryBannerPool::ValidIndex(int index) const {
  if (index >= 0 && index < static_cast<int>(_bannerAdUnits.size())) return true;
  fw::Log::Warning("Applovin - {} pool: unit index {} is outside the {} units", Word(isMRec()), index, _bannerAdUnits.size());
  return false;
}

void SecondaryBannerPool::EnsureInitialized() {
  if (_initialized) return;
  ApplovinManager* m = ApplovinManager::Main.Get();
  // Returning before the flag is set lets a later load try again once the manager and its SDK
  // exist.
  if (!m || !m->sdk) return;
  _initialized = true;
  // emplace keeps the first entry, so with the same id at units 0 and 2 its events go to unit 0.
  for (int i = 0; i < static_cast<int>(_bannerAdUnits.size()); ++i)
    _bannerAdIndexes.emplace(_bannerAdUnits[static_cast<size_t>(i)].AdUnitID, i);
  fw::Ref<SecondaryBannerPool> self(this);
  // Maps an SDK id to a unit index, or to -1 when the pool is gone or the id is not one of its
  // own. The handlers dereference self only after this check.
  auto route = [self](const std::string& id) {
    SecondaryBannerPool* p = self.Get();
    if (!p) return -1;
    auto it = p->_bannerAdIndexes.find(id);
    return it == p->_bannerAdIndexes.end() ? -1 : it->second;
  };
  SecondaryAdListener l;
  l.loaded = [self, route](const std::string& id, const SecondaryAdInfo&) {
    int i = route(id);
    if (i < 0) return;
    SecondaryBannerPool* p = self.Get();
    auto& u = p->_bannerAdUnits[static_cast<size_t>(i)];
    // Only a load started by LoadUnit is accepted; an event for a unit that is not loading is
    // ignored.
    if (!u.loading) return;
    u.loading = false;
    bool mrec = p->isMRec();
    fw::Log::Debug("Applovin - {} ad loaded at index : {}", Word(mrec), i);
    // Success ends the back-off: the count returns to 0 and a waiting retry is stopped.
    p->ResetUnit(i);
    u.isBannerLoaded = true;
    FirebaseManager* fb = FirebaseManager::Main.Get();
    bool allAds = fb && fb->GetBool("AllAds");
    // With AllAds off or no FirebaseManager the unit still counts as loaded, but it is not shown
    // here and its success action does not run.
    if (!allAds) return;
    if (!mrec) {
      if (ApplovinManager* m = ApplovinManager::Main.Get(); m && m->sdk) m->sdk->ShowBanner(AdFormat::Banner, id);
    }
    RunAction(u._onBannerAdLoadSuccess);
  };
  l.loadFailed = [self, route](const std::string& id, const SecondaryErrorInfo& e) {
    int i = route(id);
    if (i < 0) return;
    SecondaryBannerPool* p = self.Get();
    auto& u = p->_bannerAdUnits[static_cast<size_t>(i)];
    if (!u.loading) return;
    u.loading = false;
    bool mrec = p->isMRec();
    fw::Log::Warning("Applovin - {} ad failed to load at index : {} with error code: {}", Word(mrec), i, e.codeName);
    u.isBannerLoaded = false;
    ApplovinManager* m = ApplovinManager::Main.Get();
    if (u._reloadInterstitialAdOnLoadFail && m) {
      ++u._adRequestsSent;
      // The count is raised first, so the first failure after a reset asks for BackOffSeconds(1)
      // and the second for BackOffSeconds(2).
      float delay = BackOffSeconds(u._adRequestsSent);
      u._adReloadRoutine = m->ReloadAd(delay, [self, i] { if (self.IsValid()) self->LoadUnit(i, true); },
                                       [self, i] { if (self.IsValid()) self->ResetUnit(i); });
      if (!mrec) fw::Log::Debug("Applovin - Load Banner failed at AdUnit: {}\nRetrying in {}s...", id, delay);
    } else {
      p->ResetUnit(i);
    }
    RunAction(u._onBannerAdLoadFail);
  };
  l.revenuePaid = [self, route](const std::string& id, const SecondaryAdInfo& info) {
    int i = route(id);
    if (i < 0) return;
    fw::Log::Debug("Applovin - {} ad paid at index : {}", Word(self->isMRec()), i);
    if (auto analytics = Platform().analytics)
      analytics->LogEvent("ad_impression", {{"ad_platform", std::string("AppLovin")}, {"ad_source", info.networkName},
                                            {"ad_unit_name", info.adUnitIdentifier}, {"ad_format", info.adFormat},
                                            {"value", info.revenue}, {"currency", std::string("USD")}});
    // Sent even when no analytics service is present.
    SolarEngineManager::trackMaxImpression(info);
  };
  m_subscription = m->sdk->Subscribe(format(), std::move(l));
}

void SecondaryBannerPool::ResetUnit(int index) {
  auto& u = _bannerAdUnits[static_cast<size_t>(index)];
  u._adRequestsSent = 0;
  if (ApplovinManager* m = ApplovinManager::Main.Get()) m->StopReloading(u._adReloadRoutine);
  u._adReloadRoutine = {};
}

void SecondaryBannerPool::LoadBannerAd(int adIndex, AdAction onLoadSuccess, AdAction onLoadFail) {
  EnsureInitialized();
  if (!ValidIndex(adIndex)) return;
  auto& u = _bannerAdUnits[static_cast<size_t>(adIndex)];
  fw::Log::Debug("Applovin - Loading {} ad at index : {} with ID : {}", Word(isMRec()), adIndex, u.AdUnitID);
  u._onBannerAdLoadSuccess = std::move(onLoadSuccess);
  u._onBannerAdLoadFail = std::move(onLoadFail);
  LoadUnit(adIndex, true);
}

void SecondaryBannerPool::LoadUnit(int index, bool reload) {
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (!m || !m->sdk) return;
  auto& u = _bannerAdUnits[static_cast<size_t>(index)];
  // A banner is torn down before it is created again; a medium rectangle goes straight to
  // CreateBanner.
  if (!isMRec()) m->sdk->DestroyBanner(AdFormat::Banner, u.AdUnitID);
  u.isBannerLoaded = false;
  u._reloadInterstitialAdOnLoadFail = reload;
  // Set before CreateBanner, since both load handlers drop events for a unit without this flag.
  u.loading = true;
  m->sdk->CreateBanner(format(), u.AdUnitID, u._bannerPosition);
  if (!isMRec() && !u.isAdaptive) m->sdk->SetBannerExtraParameter(u.AdUnitID, "adaptive_banner", "false");
  m->sdk->SetBannerBackgroundColor(format(), u.AdUnitID, u._backgroundColor);
}

void SecondaryBannerPool::ShowBannerAd(int adIndex) {
  if (!ValidIndex(adIndex)) return;
  ApplovinManager* m = ApplovinManager::Main.Get();
  fw::Log::Debug("Applovin - Showing {} ad at index : {} with ID : {}", Word(isMRec()), adIndex, _bannerAdUnits[static_cast<size_t>(adIndex)].AdUnitID);
  if (m && m->sdk) m->sdk->ShowBanner(format(), _bannerAdUnits[static_cast<size_t>(adIndex)].AdUnitID);
}

void SecondaryBannerPool::ToggleBannerAd(int adIndex, bool show) {
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (!m || !m->sdk) return;
  for (int i = 0; i < static_cast<int>(_bannerAdUnits.size()); ++i) {
    // A negative index selects every unit: with three units, -1 touches 0, 1 and 2, while 1
    // touches only unit 1 and 5 touches none.
    if (adIndex >= 0 && i != adIndex) continue;
    const auto& id = _bannerAdUnits[static_cast<size_t>(i)].AdUnitID;
    if (show) m->sdk->ShowBanner(format(), id);
    else m->sdk->HideBanner(format(), id);
  }
}

bool SecondaryBannerPool::IsAdAvailable(int adIndex) const {
  if (adIndex < 0 || adIndex >= static_cast<int>(_bannerAdUnits.size())) return false;
  return _bannerAdUnits[static_cast<size_t>(adIndex)].isBannerLoaded;
}

void SecondaryBannerPool::DestroyBannerAd(int adIndex, bool stopReloading) {
  ApplovinManager* m = ApplovinManager::Main.Get();
  if (adIndex < 0) fw::Log::Debug("Applovin - Destroying all {} ads", Word(isMRec()));
  else fw::Log::Debug("Applovin - Destroying {} ad at index : {}", Word(isMRec()), adIndex);
  for (int i = 0; i < static_cast<int>(_bannerAdUnits.size()); ++i) {
    if (adIndex >= 0 && i != adIndex) continue;
    auto& u = _bannerAdUnits[static_cast<size_t>(i)];
    u._onBannerAdLoadSuccess = {};
    u._onBannerAdLoadFail = {};
    // Without stopReloading, a retry that is already waiting stays scheduled and can create the
    // banner again.
    if (stopReloading) ResetUnit(i);
    if (m && m->sdk) m->sdk->DestroyBanner(format(), u.AdUnitID);
  }
}
