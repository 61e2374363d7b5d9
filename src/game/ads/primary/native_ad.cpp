/*
 * Loads native ads for a pool of configured units, keeps each delivered ad in its unit and renders
 * it with a chosen template. A load with a negative index destroys the ad of the last automatic
 * choice and rotates to the next unit; ShowNativeAd with a negative index shows that last choice.
 * Results arrive in a callback matched to its unit by a token, so a replaced load cannot overwrite
 * a newer one. The pool retries automatic loads and the unit retries indexed ones. A show before
 * the load has finished only logs a warning.
 */
#include "game/ads/primary/native_ad.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ads/primary/ad_manager.h"
#include "game/ads/primary/banner_ad.h"

namespace {
// Takes exactly two integers: [10, 20] passes, while [10] and [10.0, 20] are errors. out is
// written only on success.
fw::Status ReadIVec2(const fw::Json& j, glm::ivec2& out, const fw::FieldContext& ctx) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
    return fw::MakeError(ctx.Where() + "expected [x, y] integers, got " + j.dump());
  out = {j[0].get<int>(), j[1].get<int>()};
  return {};
}
// Writes straight into out, so an error can leave earlier keys applied. The template reader passes
// a member of its local copy, which is dropped on error.
fw::Status ReadTextStyle(const fw::Json& j, NativeAd::NativeAdTemplate::NativeTextStyle& out, const fw::FieldContext& ctx) {
  if (!j.is_object()) return fw::MakeError(ctx.Where() + "a text style is an object");
  if (j.contains("OverrideText")) if (auto s = fw::FieldTraits<bool>::Read(j["OverrideText"], out.OverrideText, ctx); !s) return s;
  if (j.contains("BackgroundColor")) if (auto s = fw::FieldTraits<glm::vec4>::Read(j["BackgroundColor"], out.BackgroundColor, ctx); !s) return s;
  if (j.contains("TextColor")) if (auto s = fw::FieldTraits<glm::vec4>::Read(j["TextColor"], out.TextColor, ctx); !s) return s;
  if (j.contains("FontSize")) if (auto s = fw::FieldTraits<int>::Read(j["FontSize"], out.FontSize, ctx); !s) return s;
  if (j.contains("Style")) if (auto s = fw::FieldTraits<int>::Read(j["Style"], out.Style, ctx); !s) return s;
  return {};
}
}  // namespace

fw::Status fw::FieldTraits<NativeAd::NativeAdUnit>::Read(const fw::Json& j, NativeAd::NativeAdUnit& out, const fw::FieldContext& ctx) {
  if (!j.is_object() || !j.contains("AdUnitID") || !j["AdUnitID"].is_string())
    return fw::MakeError(ctx.Where() + "a native unit needs an \"AdUnitID\" text");
  NativeAd::NativeAdUnit u;
  u.AdUnitID = j["AdUnitID"].get<std::string>();
  if (j.contains("ExcludeFromAutoplay"))
    if (auto s = fw::FieldTraits<bool>::Read(j["ExcludeFromAutoplay"], u.ExcludeFromAutoplay, ctx); !s) return s;
  out = std::move(u);
  return {};
}

// Every key is optional, and an absent one keeps the template's default. The local copy is moved
// out only after all keys have been read, so out is never half filled.
fw::Status fw::FieldTraits<NativeAd::NativeAdTemplate>::Read(const fw::Json& j, NativeAd::NativeAdTemplate& out, const fw::FieldContext& ctx) {
  if (!j.is_object()) return fw::MakeError(ctx.Where() + "a native template is an object");
  NativeAd::NativeAdTemplate t;
  if (j.contains("Position")) if (auto s = ReadAdPosition(j["Position"], t.Position, ctx); !s) return s;
  if (j.contains("CustomPosition")) if (auto s = ReadIVec2(j["CustomPosition"], t.CustomPosition, ctx); !s) return s;
  if (j.contains("CustomSize")) if (auto s = ReadIVec2(j["CustomSize"], t.CustomSize, ctx); !s) return s;
  if (j.contains("_size")) {
    int size = 0;
    if (auto s = fw::FieldTraits<int>::Read(j["_size"], size, ctx); !s) return s;
    // Only 1 selects Medium; another integer, such as 2 or -1, gives Small without an error.
    t._size = size == 1 ? NativeAd::NativeAdTemplate::Size::Medium : NativeAd::NativeAdTemplate::Size::Small;
  }
  if (j.contains("_bgColor")) if (auto s = fw::FieldTraits<glm::vec4>::Read(j["_bgColor"], t._bgColor, ctx); !s) return s;
  if (j.contains("_primaryText")) if (auto s = ReadTextStyle(j["_primaryText"], t._primaryText, ctx); !s) return s;
  if (j.contains("_secondaryText")) if (auto s = ReadTextStyle(j["_secondaryText"], t._secondaryText, ctx); !s) return s;
  if (j.contains("_tertiaryText")) if (auto s = ReadTextStyle(j["_tertiaryText"], t._tertiaryText, ctx); !s) return s;
  if (j.contains("_callToActionText")) if (auto s = ReadTextStyle(j["_callToActionText"], t._callToActionText, ctx); !s) return s;
  out = std::move(t);
  return {};
}

// Unlike the unit and template readers, this fills out directly: if adChoicesPlacement is bad,
// mediaAspectRatio has already been changed.
fw::Status fw::FieldTraits<NativeAdOptionsSpec>::Read(const fw::Json& j, NativeAdOptionsSpec& out, const fw::FieldContext& ctx) {
  if (!j.is_object()) return fw::MakeError(ctx.Where() + "native options are an object");
  if (j.contains("mediaAspectRatio")) if (auto s = fw::FieldTraits<int>::Read(j["mediaAspectRatio"], out.mediaAspectRatio, ctx); !s) return s;
  if (j.contains("adChoicesPlacement")) if (auto s = fw::FieldTraits<int>::Read(j["adChoicesPlacement"], out.adChoicesPlacement, ctx); !s) return s;
  return {};
}

NativeTemplateStyleSpec NativeAd::NativeAdTemplate::TemplateStyle() const {
  NativeTemplateStyleSpec s;
  s.mainBackgroundColor = _bgColor;
  s.templateId = _size == Size::Small ? "small" : "medium";
  auto text = [](const NativeTextStyle& t) -> std::optional<NativeTextStyleSpec> {
    // Without OverrideText the configured colours and font size are not passed on, and the text
    // slot stays empty.
    if (!t.OverrideText) return std::nullopt;
    return NativeTextStyleSpec{t.BackgroundColor, t.TextColor, t.FontSize, t.Style};
  };
  s.primaryText = text(_primaryText);
  s.secondaryText = text(_secondaryText);
  s.tertiaryText = text(_tertiaryText);
  s.callToActionText = text(_callToActionText);
  return s;
}

void NativeAd::Describe(fw::TypeBuilder<NativeAd>& t) {
  t.Field("_nativeAdUnits", &NativeAd::_nativeAdUnits)
      .Field("_nativeAdOptions", &NativeAd::_nativeAdOptions)
      .Field("_nativeAdTemplates", &NativeAd::_nativeAdTemplates)
      .Method("LoadNativeAdAuto", &NativeAd::LoadNativeAdAuto)
      .Method("LoadNativeAdAtIndex", &NativeAd::LoadNativeAdAtIndex);
}
FW_REGISTER_COMPONENT(NativeAd)

int NativeAd::AdIDIndex() {
  // Chooses the next automatic unit, or returns -1 for an empty or fully excluded pool and leaves
  // _lastAdIndex alone. With three units, the cursor at 1 and unit 2 excluded, it returns 1 and
  // moves the cursor past 2 to 0.
  int n = static_cast<int>(_nativeAdUnits.size());
  if (n == 0) return -1;
  if (_adIDIndex < 0 || _adIDIndex >= n) _adIDIndex = 0;
  for (int tries = 0; _nativeAdUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay; ++tries) {
    if (tries >= n) {
      fw::Log::Warning("every native unit is excluded from automatic loads; nothing is loaded");
      return -1;
    }
    _adIDIndex = (_adIDIndex + 1) % n;
  }
  int chosen = _adIDIndex;
  // Remembered so that ShowNativeAd(-1) finds this unit and the next automatic load can destroy
  // its ad.
  _lastAdIndex = chosen;
  _adIDIndex = (_adIDIndex + 1) % n;
  // Excluded units are passed now, so the cursor rests on an eligible unit for the next call. The
  // chosen unit is eligible itself, so the search ends there at the latest.
  for (int k = 0; k < n && _nativeAdUnits[static_cast<size_t>(_adIDIndex)].ExcludeFromAutoplay; ++k) _adIDIndex = (_adIDIndex + 1) % n;
  return chosen;
}

// Ends a run of automatic retries. Clearing the count makes the next failure wait
// BackOffSeconds(1) instead of carrying on from the old count.
void NativeAd::ResetPool() {
  _adRequestsSent = 0;
  if (AdManager* m = AdManager::Main.Get()) m->StopReloadingLater(_adReloadRoutine);
}

void NativeAd::ResetUnit(int index) {
  auto& u = _nativeAdUnits[static_cast<size_t>(index)];
  u._adRequestsSent = 0;
  if (AdManager* m = AdManager::Main.Get()) m->StopReloadingLater(u._adReloadRoutine);
}

void NativeAd::LoadNativeAd(int adIndex, int optionsIndex, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail) {
  if (_nativeAdUnits.empty()) {
    fw::Log::Warning("native pool {} has no ad units; nothing is loaded", gameObject()->name);
    return;
  }
  if (adIndex < 0) {
    // The previous automatic ad goes before its successor has loaded, so ShowNativeAd(-1) has
    // nothing to show until the new load succeeds.
    if (_lastAdIndex >= 0 && _lastAdIndex < static_cast<int>(_nativeAdUnits.size())) {
      auto& last = _nativeAdUnits[static_cast<size_t>(_lastAdIndex)];
      fw::Log::Debug("Destroying Native Ad at Index : {} with ID : {}", _lastAdIndex, last.AdUnitID);
      if (last.ad) last.ad->Destroy();
      last.ad.reset();
      last.isNativeLoaded = false;
    }
    if (_adIDIndex < 0 || _adIDIndex >= static_cast<int>(_nativeAdUnits.size())) _adIDIndex = 0;
    fw::Log::Debug("Loading Native Ad at Index : {} with ID : {}", _adIDIndex, _nativeAdUnits[static_cast<size_t>(_adIDIndex)].AdUnitID);
    int chosen = AdIDIndex();
    if (chosen < 0) return;
    fw::Ref<NativeAd> self(this);
    // Each retry re-enters LoadNativeAd with -1 and so moves on in the rotation. With two eligible
    // units, a failure of unit 0 sets the count to 1 and unit 1 is tried next. The Ref is tested
    // because the component may be destroyed during the wait.
    AdAction retry = [self, optionsIndex, onAdRequested, onLoadSuccess, onLoadFail] {
      NativeAd* p = self.Get();
      AdManager* m = AdManager::Main.Get();
      if (!p || !m) return;
      ++p->_adRequestsSent;
      p->_adReloadRoutine = m->ReloadAd(
          BackOffSeconds(p->_adRequestsSent),
          [self, optionsIndex, onAdRequested, onLoadSuccess, onLoadFail] {
            if (self.IsValid()) self->LoadNativeAd(-1, optionsIndex, onAdRequested, onLoadSuccess, onLoadFail);
          },
          [self] { if (self.IsValid()) self->ResetPool(); });
    };
    // The unit's own retry is off because the pool's retry is already chained to the failure
    // callback; with both on, one failure would start two retries.
    LoadUnit(chosen, optionsIndex, false, onAdRequested, Then(onLoadSuccess, [self] { if (self.IsValid()) self->ResetPool(); }),
             Then(onLoadFail, retry));
    return;
  }
  if (adIndex >= static_cast<int>(_nativeAdUnits.size())) {
    fw::Log::Warning("native pool: unit index {} is outside the {} units", adIndex, _nativeAdUnits.size());
    return;
  }
  fw::Log::Debug("Loading Native Ad at Index : {} with ID : {}", adIndex, _nativeAdUnits[static_cast<size_t>(adIndex)].AdUnitID);
  LoadUnit(adIndex, optionsIndex, true, onAdRequested, onLoadSuccess, onLoadFail);
}

// The index must be valid. Any ad the unit holds is destroyed before the request, and without a
// manager or SDK the call ends with no callback.
void NativeAd::LoadUnit(int index, int optionsIndex, bool retry, AdAction onAdRequested, AdAction onLoadSuccess, AdAction onLoadFail) {
  AdManager* m = AdManager::Main.Get();
  if (!m || !m->sdk) return;
  auto& u = _nativeAdUnits[static_cast<size_t>(index)];
  if (u.ad) u.ad->Destroy();
  u.ad.reset();
  std::string id = engine().settings().developmentBuild ? std::string(TEST_AD_ID) : u.AdUnitID;
  NativeAdOptionsSpec options;
  // An options index out of range still loads, with default options. The warning appears only when
  // the pool has options configured.
  if (optionsIndex >= 0 && optionsIndex < static_cast<int>(_nativeAdOptions.size())) options = _nativeAdOptions[static_cast<size_t>(optionsIndex)];
  else if (!_nativeAdOptions.empty()) fw::Log::Warning("native pool: options index {} is outside the {} options; defaults used", optionsIndex, _nativeAdOptions.size());
  AdRequest request = m->GenerateAdRequest(false, onAdRequested);
  // Each load gets its own number, and the unit remembers the latest. If load 5 is followed by
  // load 6 on the same unit, the result of 5 finds 6 stored and is discarded.
  uint64_t token = m_nextToken++;
  u.loadToken = token;
  fw::Ref<NativeAd> self(this);
  fw::Ref<AdManager> mr(m);
  m->sdk->LoadNativeOverlay(id, request, options, [=](std::shared_ptr<PrimaryNativeAd> ad, std::optional<AdError> error) {
    NativeAd* p = self.Get();
    // The unit list can have changed since the request, so the index is tested again before use.
    if (!p || !mr.IsValid() || index >= static_cast<int>(p->_nativeAdUnits.size())) return;
    auto& unit = p->_nativeAdUnits[static_cast<size_t>(index)];
    if (unit.loadToken != token) {
      // No unit will take ownership of this late ad, so it is destroyed here.
      if (ad) ad->Destroy();
      return;
    }
    unit.loadToken = 0;
    if (ad && !error) {
      unit.isNativeLoaded = true;
      fw::Log::Debug("Native ad Loaded.");
      unit.ad = ad;
      p->ResetUnit(index);
      mr->BroadcastAdResult(onLoadSuccess);
      return;
    }
    fw::Log::Warning("Error Loading Native Ad : {}", error ? error->message : std::string("no ad"));
    if (retry) {
      // The scheduled function looks up the component, manager and unit again, because a reference
      // captured now could dangle by the time it runs.
      mr->sdk->ExecuteInUpdate([=] {
        NativeAd* p2 = self.Get();
        AdManager* m2 = AdManager::Main.Get();
        if (!p2 || !m2 || index >= static_cast<int>(p2->_nativeAdUnits.size())) return;
        auto& un = p2->_nativeAdUnits[static_cast<size_t>(index)];
        ++un._adRequestsSent;
        un._adReloadRoutine = m2->ReloadAd(
            BackOffSeconds(un._adRequestsSent),
            [=] { if (self.IsValid()) self->LoadUnit(index, optionsIndex, true, onAdRequested, onLoadSuccess, onLoadFail); },
            [=] { if (self.IsValid()) self->ResetUnit(index); });
      });
    } else {
      // Automatic loads come here: the pool counts their failures, so the unit's own count is
      // cleared.
      p->ResetUnit(index);
    }
    mr->BroadcastAdResult(onLoadFail);
    unit.isNativeLoaded = false;
  });
}

// A negative index means the last automatic choice, not all units as in ToggleNativeAd. A bad unit
// index, a bad template index or a missing ad ends the call with a warning, and onViewSuccess is
// not run.
void NativeAd::ShowNativeAd(int adIndex, int templateIndex, AdAction onViewSuccess) {
  int index = adIndex < 0 ? _lastAdIndex : adIndex;
  if (index < 0 || index >= static_cast<int>(_nativeAdUnits.size())) {
    fw::Log::Warning("Native Ad Not Ready");
    return;
  }
  auto& u = _nativeAdUnits[static_cast<size_t>(index)];
  fw::Log::Debug("Showing Native ad at index : {} with ID : {}", index, u.AdUnitID);
  if (templateIndex < 0 || templateIndex >= static_cast<int>(_nativeAdTemplates.size())) {
    fw::Log::Warning("native pool: template index {} is outside the {} templates; nothing is shown", templateIndex, _nativeAdTemplates.size());
    return;
  }
  const NativeAdTemplate& t = _nativeAdTemplates[static_cast<size_t>(templateIndex)];
  if (!u.ad) {
    fw::Log::Warning("Native Ad Not Ready");
    return;
  }
  fw::Ref<AdManager> mr(AdManager::Main.Get());
  PrimaryNativeEvents events;
  // onViewSuccess runs on the recorded impression, not when the template is rendered.
  events.impression = [mr, onViewSuccess] {
    fw::Log::Debug("Native ad recorded an impression.");
    if (mr.IsValid()) mr->BroadcastAdResult(onViewSuccess);
  };
  events.paid = [](AdValue) { fw::Log::Debug("Native ad paid an impression."); };
  u.ad->SetEvents(events);
  // (0, 0) means not set, so the template's Position applies or no size is passed. A value such as
  // (0, 40) counts as set, but an explicit position of (0, 0) cannot be requested.
  bool customSize = t.CustomSize != glm::ivec2(0, 0), customPosition = t.CustomPosition != glm::ivec2(0, 0);
  u.ad->RenderTemplate(t.TemplateStyle(), t.Position, customPosition ? std::optional<glm::ivec2>(t.CustomPosition) : std::nullopt,
                       customSize ? std::optional<glm::ivec2>(t.CustomSize) : std::nullopt);
}

// A negative index addresses all units; units without an ad are skipped silently.
void NativeAd::ToggleNativeAd(int adIndex, bool show) {
  for (int i = 0; i < static_cast<int>(_nativeAdUnits.size()); ++i) {
    if (adIndex >= 0 && i != adIndex) continue;
    auto& u = _nativeAdUnits[static_cast<size_t>(i)];
    if (!u.ad) continue;
    if (show) u.ad->Show();
    else u.ad->Hide();
  }
}

bool NativeAd::IsAdAvailable(int adIndex) const {
  if (adIndex < 0 || adIndex >= static_cast<int>(_nativeAdUnits.size())) return false;
  const auto& u = _nativeAdUnits[static_cast<size_t>(adIndex)];
  // Both tests are needed: LoadUnit drops the old ad at once but leaves the flag as it was until
  // the new load ends.
  return u.ad && u.isNativeLoaded;
}

// stopReloading ends the pool's retries even when one unit is named. Without it, a scheduled retry
// is left in place and can load a new ad.
void NativeAd::DestroyNativeAd(int adIndex, bool stopReloading) {
  if (stopReloading) ResetPool();
  for (int i = 0; i < static_cast<int>(_nativeAdUnits.size()); ++i) {
    if (adIndex >= 0 && i != adIndex) continue;
    auto& u = _nativeAdUnits[static_cast<size_t>(i)];
    if (u.ad) u.ad->Destroy();
    u.ad.reset();
    u.isNativeLoaded = false;
    // Disowns a load still in flight: its callback no longer finds its own token and destroys the
    // ad it brings. This relies on no load being given token 0.
    u.loadToken = 0;
    if (stopReloading) ResetUnit(i);
  }
}
