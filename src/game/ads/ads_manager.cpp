/*
 * Routes each request for a full-screen ad to the main network of its format, or to the fallback
 * when the main one has nothing loaded or fails to show. Interstitial and rewarded requests open a
 * decision record whose id travels with the callbacks, so a result that arrives much later still
 * lands on the right record. The remote "AllAds" switch blocks both of these and the start-up
 * app-open loading. Start-up runs as routines: one waits for remote data and loads app-open ads,
 * another optionally plays the splash sequence, and they share timeFinished as the point after
 * which splash ads are given up.
 */
#include "game/ads/ads_manager.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ads/ad_decision_log.h"
#include "game/ads/ads_device.h"
#include "game/ads/connection_detector.h"
#include "game/ads/generic_interstitial.h"
#include "game/ads/primary/ad_manager.h"
#include "game/ads/secondary/applovin_manager.h"
#include "game/telemetry/firebase_manager.h"

namespace {
const char* YesNo(bool b) { return b ? "true" : "false"; }

// Integers are stored without a range check, so 7 becomes an AD_TYPE that names no network; Awake
// warns about it. Strings must match exactly, and "admob" is an error.
fw::Status ReadAdType(const fw::Json& j, AD_TYPE& out, const fw::FieldContext& ctx) {
  if (j.is_number_integer()) {
    out = static_cast<AD_TYPE>(j.get<int32_t>());
    return {};
  }
  if (j.is_string()) {
    if (j == "ADMOB") out = AD_TYPE::ADMOB;
    else if (j == "APPLOVIN") out = AD_TYPE::APPLOVIN;
    else return fw::MakeError(ctx.Where() + "an ad network is ADMOB, APPLOVIN or a number, not " + j.dump());
    return {};
  }
  return fw::MakeError(ctx.Where() + "an ad network is ADMOB, APPLOVIN or a number, not " + j.dump());
}
}  // namespace

// A value outside the enum keeps its number, for example "AD_TYPE(7)", so logs and decision
// records show what was configured.
std::string AdTypeName(AD_TYPE type) {
  switch (type) {
    case AD_TYPE::ADMOB: return "ADMOB";
    case AD_TYPE::APPLOVIN: return "APPLOVIN";
  }
  return "AD_TYPE(" + std::to_string(static_cast<int32_t>(type)) + ")";
}

// Both sides are parsed into a local first, so an error leaves out untouched. A missing key takes
// the ADMOB default of AD_Type, not the value out held before.
fw::Status fw::FieldTraits<AD_Type>::Read(const fw::Json& j, AD_Type& out, const fw::FieldContext& ctx) {
  if (!j.is_object()) return fw::MakeError(ctx.Where() + "a network pair is {\"Main_Ad\": ..., \"Fallback_Ad\": ...}");
  AD_Type t;
  if (j.contains("Main_Ad"))
    if (auto s = ReadAdType(j["Main_Ad"], t.Main_Ad, ctx); !s) return s;
  if (j.contains("Fallback_Ad"))
    if (auto s = ReadAdType(j["Fallback_Ad"], t.Fallback_Ad, ctx); !s) return s;
  out = t;
  return {};
}

// Show_AppOpen is overloaded, so the cast is needed to pick the version without arguments.
void AdsManager::Describe(fw::TypeBuilder<AdsManager>& t) {
  t.Field("Appopen_Type", &AdsManager::Appopen_Type)
      .Field("Interstitial_Type", &AdsManager::Interstitial_Type)
      .Field("RVD_Type", &AdsManager::RVD_Type)
      .Field("EventTimerVal", &AdsManager::EventTimerVal)
      .Field("runSplashSequence", &AdsManager::runSplashSequence)
      .Method("Show_AppOpen", static_cast<void (AdsManager::*)()>(&AdsManager::Show_AppOpen))
      .Method("ShowAllBanners", &AdsManager::ShowAllBanners);
}
FW_REGISTER_COMPONENT(AdsManager)

void AdsManager::Awake() {
  // The first live manager keeps Instance; a later one does not replace it, and OnDestroy clears
  // it only for its owner.
  if (!Instance.IsValid()) Instance = this;
  // An unknown network is reported but not corrected. The availability checks return false for it,
  // so the other side of the pair can still serve.
  auto check = [](const char* field, AD_TYPE t) {
    if (t != AD_TYPE::ADMOB && t != AD_TYPE::APPLOVIN)
      fw::Log::Warning("AdsManager: {} names no ad network ({}); requests on that side serve nothing", field, static_cast<int32_t>(t));
  };
  check("Appopen_Type.Main_Ad", Appopen_Type.Main_Ad);
  check("Appopen_Type.Fallback_Ad", Appopen_Type.Fallback_Ad);
  check("Interstitial_Type.Main_Ad", Interstitial_Type.Main_Ad);
  check("Interstitial_Type.Fallback_Ad", Interstitial_Type.Fallback_Ad);
  check("RVD_Type.Main_Ad", RVD_Type.Main_Ad);
  check("RVD_Type.Fallback_Ad", RVD_Type.Fallback_Ad);
  RestrictBackgroundAppOpenForFallback();
  gameObject()->dontDestroyOnLoad = true;
}

void AdsManager::Start() {
  // The managers may have been created after this component; restrict again now that they exist.
  RestrictBackgroundAppOpenForFallback();
  StartRoutine(FirstFrame());
  if (runSplashSequence) StartRoutine(WaitForAdLoading());
}

void AdsManager::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

// Only ever sets the restriction, on the network named as app-open fallback, so running it from
// both Awake and Start is harmless. Changing Appopen_Type afterwards does not lift a restriction
// already set.
void AdsManager::RestrictBackgroundAppOpenForFallback() {
  if (Appopen_Type.Fallback_Ad == AD_TYPE::APPLOVIN) {
    if (ApplovinManager* m = ApplovinManager::Main.Get()) m->SetRestrictBackgroundAppOpen(true);
  } else if (Appopen_Type.Fallback_Ad == AD_TYPE::ADMOB) {
    if (AdManager* m = AdManager::Main.Get()) m->SetRestrictBackgroundAppOpen(true);
  }
}

void AdsManager::LogEvent(std::string_view eventName) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(eventName);
}

void AdsManager::LogEvent(std::string_view eventName, const fw::Object* sender) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(eventName, sender);
}

// A missing FirebaseManager reads as false, so without it "AllAds" counts as off and requests are
// refused.
bool AdsManager::RemoteBool(std::string_view key) const {
  FirebaseManager* fb = FirebaseManager::Main.Get();
  return fb && fb->GetBool(key);
}

// Ad callbacks can arrive after this component is gone, hence the Ref that is checked before
// logging instead of a captured this. An empty event name returns the callback unchanged.
AdAction AdsManager::LogAfter(AdAction cb, const std::string& eventName) {
  if (eventName.empty()) return cb;
  fw::Ref<AdsManager> self(this);
  return Then(std::move(cb), [self, eventName] {
    if (self.IsValid()) self->LogEvent(eventName, self.Get());
  });
}

// Tells whether a network is ready to be asked, not whether an ad is loaded. The two networks are
// judged differently: AdManager decides through CanShowAd(), ApplovinManager by its _initialized
// flag. A missing manager or an unknown network is not ready.
bool AdsManager::CheckCanShowAd(AD_TYPE adType) const {
  switch (adType) {
    case AD_TYPE::ADMOB: {
      AdManager* m = AdManager::Main.Get();
      return m && m->CanShowAd();
    }
    case AD_TYPE::APPLOVIN: {
      ApplovinManager* m = ApplovinManager::Main.Get();
      return m && m->_initialized;
    }
  }
  return false;
}

// Like its rewarded and app-open counterparts below, treats a missing manager and an unknown
// network as having no ad.
bool AdsManager::IsInterstitialAvailable(AD_TYPE adType) const {
  if (adType == AD_TYPE::ADMOB) return AdManager::Main.IsValid() && AdManager::Main->IsInterstitialAvailable(-1);
  if (adType == AD_TYPE::APPLOVIN) return ApplovinManager::Main.IsValid() && ApplovinManager::Main->IsInterstitialAvailable(-1);
  return false;
}
bool AdsManager::IsRewardedAvailable(AD_TYPE adType) const {
  if (adType == AD_TYPE::ADMOB) return AdManager::Main.IsValid() && AdManager::Main->IsRewardedAvailable(-1);
  if (adType == AD_TYPE::APPLOVIN) return ApplovinManager::Main.IsValid() && ApplovinManager::Main->IsRewardedAvailable(-1);
  return false;
}
bool AdsManager::IsAppOpenAvailable(AD_TYPE adType) const {
  if (adType == AD_TYPE::ADMOB) return AdManager::Main.IsValid() && AdManager::Main->IsAppOpenAvailable(-1);
  if (adType == AD_TYPE::APPLOVIN) return ApplovinManager::Main.IsValid() && ApplovinManager::Main->IsAppOpenAvailable(-1);
  return false;
}

bool AdsManager::CanShow_Ads() const { return CheckCanShowAd(Interstitial_Type.Main_Ad); }

bool AdsManager::Check_Any_Interstitial_Available() const {
  return IsInterstitialAvailable(Interstitial_Type.Main_Ad) || IsInterstitialAvailable(Interstitial_Type.Fallback_Ad);
}

bool AdsManager::Check_Rewarded_Available() const {
  return IsRewardedAvailable(RVD_Type.Main_Ad) || IsRewardedAvailable(RVD_Type.Fallback_Ad);
}

// Each existing manager can veto, while a missing one does not. With neither present this is true,
// and Show_AppOpen then ends in its "not available" warning because no ad is found.
bool AdsManager::CanShowAppOpen() const {
  AdManager* a = AdManager::Main.Get();
  ApplovinManager* b = ApplovinManager::Main.Get();
  return (!a || a->CanShowAppOpenAd()) && (!b || b->CanShowAppOpenAd());
}

// ---- Interstitials.

void AdsManager::ShowInterstitial(int adIndex, bool reload, AdAction onAdOpen, AdAction onAdClose, AdAction onViewFail) {
  // Only AllAds and the loaded checks steer this method. The two readiness gates are written to
  // the record and choose the analytics event, but a network that is not ready does not end the
  // request by itself.
  AdDecisionScope d("interstitial (direct)");
  bool allAds = RemoteBool("AllAds");
  d.Gate("remote AllAds", YesNo(allAds), allAds);
  if (!allAds) {
    d.Finish("not shown", "advertising is switched off (AllAds)");
    return;
  }
  LogEvent("interstitial_call", this);
  bool a = CheckCanShowAd(Interstitial_Type.Main_Ad), b = CheckCanShowAd(Interstitial_Type.Fallback_Ad);
  d.Gate("main network ready (" + AdTypeName(Interstitial_Type.Main_Ad) + ")", YesNo(a), a);
  d.Gate("fallback network ready (" + AdTypeName(Interstitial_Type.Fallback_Ad) + ")", YesNo(b), b);
  LogEvent(a || b ? "online_interstitial_call" : "offline_interstitial_call", this);
  bool mainLoaded = IsInterstitialAvailable(Interstitial_Type.Main_Ad);
  d.Gate("interstitial loaded on main", YesNo(mainLoaded), mainLoaded);
  // The id is copied out because the callbacks run after this scope has ended and can reach the
  // record only through it.
  uint64_t decision = d.id();
  if (mainLoaded) {
    fw::Ref<AdsManager> self(this);
    AD_TYPE fallback = Interstitial_Type.Fallback_Ad;
    // Second try after the main network reports a failure. It keeps the same decision id and
    // leaves lastTry at its default of true, so a failure here closes the record. With ADMOB as
    // main and APPLOVIN as fallback, one request can log main_interstitial,
    // main_interstitial_failed, viewfail_fallback and viewfail_fallback_showed.
    AdAction viewFailFallback = [self, fallback, adIndex, reload, onAdOpen, onAdClose, onViewFail, decision] {
      if (!self.IsValid()) return;
      AdDecisionLog::Get().Event(decision, "main network failed to show; trying the fallback " + AdTypeName(fallback));
      self->Show_Interstitial(fallback, adIndex, reload, onAdOpen, onAdClose, onViewFail, "viewfail_fallback", decision);
    };
    d.Network(AdTypeName(Interstitial_Type.Main_Ad));
    // The outcome is not known yet; the callbacks built in Show_Interstitial finish the record
    // later.
    d.Pending();
    // The final false marks this as not the last try, so a failure is noted as an event and the
    // record stays open for the fallback.
    Show_Interstitial(Interstitial_Type.Main_Ad, adIndex, reload, onAdOpen, onAdClose, Then(onViewFail, viewFailFallback),
                      "main_interstitial", decision, false);
    return;
  }
  // Asked only when the main network has nothing loaded, so this gate is absent from records the
  // main network served.
  bool fallbackLoaded = IsInterstitialAvailable(Interstitial_Type.Fallback_Ad);
  d.Gate("interstitial loaded on fallback", YesNo(fallbackLoaded), fallbackLoaded);
  if (fallbackLoaded) {
    d.Network(AdTypeName(Interstitial_Type.Fallback_Ad));
    d.Pending();
    Show_Interstitial(Interstitial_Type.Fallback_Ad, adIndex, reload, onAdOpen, onAdClose, onViewFail, "fallback_interstitial", decision);
    return;
  }
  // Logged only when the fallback network was ready yet had no ad, which separates an empty
  // network from one that never came up.
  if (b) LogEvent("fallback_interstitial_not_available", this);
  d.Finish("not shown", "no interstitial loaded on the main or the fallback network");
}

// Hands one try to one network. K is the stem of its analytics events: "fallback_interstitial" is
// logged at once, then "fallback_interstitial_showed", "_close" or "_failed" as the network
// reports back. An empty K logs none of them.
void AdsManager::Show_Interstitial(AD_TYPE adType, int adIndex, bool reload, AdAction onAdOpen, AdAction onAdClose, AdAction onViewFail,
                                   const std::string& K, uint64_t decision, bool lastTry) {
  if (!K.empty()) LogEvent(K, this);
  std::string net = AdTypeName(adType);
  // The record callbacks capture the id and the network name by value and not this, so the record
  // is still completed if the component is destroyed while the ad is on screen.
  AdAction shown = [decision, net] { AdDecisionLog::Get().Event(decision, "shown on " + net); };
  AdAction closed = [decision, net] { AdDecisionLog::Get().Finish(decision, "closed", "shown on " + net + " and closed by the player"); };
  // A failure on the main network goes on to the fallback under the same record; on the last
  // try it is the outcome.
  AdAction failed = [decision, net, lastTry] {
    if (lastTry) AdDecisionLog::Get().Finish(decision, "failed", net + " failed to show the ad");
    else AdDecisionLog::Get().Event(decision, net + " failed to show the ad");
  };
  AdAction open = LogAfter(Then(onAdOpen, shown), K.empty() ? "" : K + "_showed");
  AdAction close = LogAfter(Then(onAdClose, closed), K.empty() ? "" : K + "_close");
  AdAction fail = LogAfter(Then(onViewFail, failed), K.empty() ? "" : K + "_failed");
  // The managers take the callbacks in different orders: ApplovinManager gets close, open, fail,
  // and AdManager gets open, close, an empty one, then fail. All are AdAction, so the compiler
  // does not flag a swap.
  if (adType == AD_TYPE::APPLOVIN) {
    if (ApplovinManager* m = ApplovinManager::Main.Get()) m->DisplayInterstitialAd(adIndex, reload, close, open, fail, {});
  } else if (adType == AD_TYPE::ADMOB) {
    if (AdManager* m = AdManager::Main.Get()) m->DisplayInterstitialAd(adIndex, reload, open, close, {}, fail);
  } else {
    // ShowInterstitial comes here only through the view-fail path, since an unknown network never
    // reports an ad as loaded. With ADMOB as main and 7 as fallback, a failed main showing ends
    // the record with "AD_TYPE(7) names no ad network".
    AdDecisionLog::Get().Finish(decision, "not shown", net + " names no ad network");
  }
}

// ---- Rewarded.

void AdsManager::ShowRewarded(int adIndex, bool reload, AdAction onViewSuccess, AdAction onAdClose, AdAction onViewFail,
                              AdAction onRewardGranted) {
  // Follows the same main-then-fallback path as ShowInterstitial, but reads both networks'
  // availability up front because the analytics below need the combined answer before a network is
  // chosen.
  AdDecisionScope d("rewarded");
  bool allAds = RemoteBool("AllAds");
  d.Gate("remote AllAds", YesNo(allAds), allAds);
  if (!allAds) {
    d.Finish("not shown", "advertising is switched off (AllAds)");
    return;
  }
  RVD_OnlineOffline_Events();
  LogEvent("rewarded_click", this);
  bool a = CheckCanShowAd(RVD_Type.Main_Ad), b = CheckCanShowAd(RVD_Type.Fallback_Ad);
  d.Gate("main network ready (" + AdTypeName(RVD_Type.Main_Ad) + ")", YesNo(a), a);
  d.Gate("fallback network ready (" + AdTypeName(RVD_Type.Fallback_Ad) + ")", YesNo(b), b);
  bool mainLoaded = IsRewardedAvailable(RVD_Type.Main_Ad);
  bool fallbackLoaded = IsRewardedAvailable(RVD_Type.Fallback_Ad);
  // AdNotAvailable counts consecutive misses while at least one network is ready. Two misses log
  // RVD_AdNotAvailable1 and RVD_AdNotAvailable2, a loaded ad resets the count, and the next miss
  // is 1 again. With neither network ready the count stays as it was.
  if (a || b) {
    LogEvent(mainLoaded || fallbackLoaded ? "rewarded_available" : "rewarded_not_available", this);
    LogEvent("online_rewarded_click", this);
    if (mainLoaded || fallbackLoaded) {
      AdNotAvailable = 0;
    } else {
      ++AdNotAvailable;
      LogEvent("RVD_AdNotAvailable" + std::to_string(AdNotAvailable), this);
    }
  } else {
    LogEvent("offline_rewarded_click", this);
  }
  d.Gate("rewarded loaded on main", YesNo(mainLoaded), mainLoaded);
  uint64_t decision = d.id();
  if (mainLoaded) {
    fw::Ref<AdsManager> self(this);
    AD_TYPE fallback = RVD_Type.Fallback_Ad;
    // The reward callback goes along to the second try, so a reward earned on the fallback still
    // reaches the caller.
    AdAction viewFailFallback = [self, fallback, adIndex, reload, onViewSuccess, onAdClose, onViewFail, onRewardGranted, decision] {
      if (!self.IsValid()) return;
      AdDecisionLog::Get().Event(decision, "main network failed to show; trying the fallback " + AdTypeName(fallback));
      self->Show_Rewarded(fallback, adIndex, reload, onViewSuccess, onAdClose, onViewFail, onRewardGranted, "viewfail_fallback_rewarded",
                          decision);
    };
    d.Network(AdTypeName(RVD_Type.Main_Ad));
    d.Pending();
    // The empty key means the main try logs no "_showed", "_close" or "_failed" events; only
    // fallback tries have them for rewarded ads. The false keeps the record open if this try
    // fails.
    Show_Rewarded(RVD_Type.Main_Ad, adIndex, reload, onViewSuccess, onAdClose, Then(onViewFail, viewFailFallback), onRewardGranted, "",
                  decision, false);
    return;
  }
  d.Gate("rewarded loaded on fallback", YesNo(fallbackLoaded), fallbackLoaded);
  if (fallbackLoaded) {
    d.Network(AdTypeName(RVD_Type.Fallback_Ad));
    d.Pending();
    Show_Rewarded(RVD_Type.Fallback_Ad, adIndex, reload, onViewSuccess, onAdClose, onViewFail, onRewardGranted, "fallback_rewarded",
                  decision);
    return;
  }
  if (b) LogEvent("fallback_rewarded_not_available", this);
  d.Finish("not shown", fmt::format("no rewarded ad loaded on either network ({} in a row)", AdNotAvailable));
}

// The rewarded twin of Show_Interstitial, with the same key suffixes and lastTry rule.
// onViewSuccess is tied to "shown" and "_showed", while the reward travels separately through
// onRewardGranted, so a caller must not treat onViewSuccess as the reward.
void AdsManager::Show_Rewarded(AD_TYPE adType, int adIndex, bool reload, AdAction onViewSuccess, AdAction onAdClose, AdAction onViewFail,
                               AdAction onRewardGranted, const std::string& K, uint64_t decision, bool lastTry) {
  if (!K.empty()) LogEvent(K);
  std::string net = AdTypeName(adType);
  AdAction shown = [decision, net] { AdDecisionLog::Get().Event(decision, "shown on " + net); };
  AdAction closed = [decision, net] { AdDecisionLog::Get().Finish(decision, "closed", "shown on " + net + " and closed"); };
  // A failure on the main network goes on to the fallback under the same record; on the last
  // try it is the outcome.
  AdAction failed = [decision, net, lastTry] {
    if (lastTry) AdDecisionLog::Get().Finish(decision, "failed", net + " failed to show the ad");
    else AdDecisionLog::Get().Event(decision, net + " failed to show the ad");
  };
  AdAction rewarded = [decision] { AdDecisionLog::Get().Event(decision, "reward granted"); };
  AdAction success = LogAfter(Then(onViewSuccess, shown), K.empty() ? "" : K + "_showed");
  AdAction close = LogAfter(Then(onAdClose, closed), K.empty() ? "" : K + "_close");
  AdAction fail = LogAfter(Then(onViewFail, failed), K.empty() ? "" : K + "_failed");
  // The caller's reward callback goes on unwrapped; the record only notes it.
  AdAction reward = Then(onRewardGranted, rewarded);
  // Both managers take close, success, fail, reward in that order, but AdManager has one more
  // callback in front, left empty here.
  if (adType == AD_TYPE::APPLOVIN) {
    if (ApplovinManager* m = ApplovinManager::Main.Get()) m->DisplayRewardedAd(-1, -1, true, close, success, fail, reward);
  } else if (adType == AD_TYPE::ADMOB) {
    if (AdManager* m = AdManager::Main.Get()) m->DisplayRewardedAd(adIndex, reload, {}, close, success, fail, reward);
  } else {
    AdDecisionLog::Get().Finish(decision, "not shown", net + " names no ad network");
  }
}

// Logs every click as online or offline, and an online click as unique only when no event window
// is open. With EventTimerVal at 3, clicks at 0 and 2 seconds give two online events and one
// unique event; a click after the window closes is unique again.
void AdsManager::RVD_OnlineOffline_Events() {
  ConnectionDetector* d = ConnectionDetector::Main.Get();
  if (!d || !d->Available()) {
    LogEvent("Game_RVD_Offline_Click", this);
    return;
  }
  LogEvent("Game_RVD_Online_Click", this);
  // The flag is true while the window is running, so this branch is taken only between windows.
  if (!IsEventTimerDeactive) {
    LogEvent("Game_RVD_Online_Unq_Click", this);
    StartEventTimer();
  }
}

// The timer and flag are set before the routine starts, so further clicks find the window already
// open.
void AdsManager::StartEventTimer() {
  EventTimer = 0;
  IsEventTimerDeactive = true;
  StartRoutine(EventWindow());
}

fw::Routine AdsManager::EventWindow() {
  // Time is added before each wait, so the starting frame counts too: at 0.5 seconds a frame, six
  // additions reach 3 and close the window. A zero or negative EventTimerVal skips the loop.
  while (EventTimer < EventTimerVal) {
    EventTimer += time().deltaTime;
    co_await fw::NextFrame();
  }
  IsEventTimerDeactive = false;
}

// ---- App-open.

void AdsManager::Show_AppOpen() {
  // A veto from either manager ends the request silently; the warning below is only for the case
  // where showing is allowed but nothing is loaded.
  if (!CanShowAppOpen()) return;
  if (IsAppOpenAvailable(Appopen_Type.Main_Ad)) {
    fw::Log::Debug("AppOpen Available");
    Show_AppOpen(Appopen_Type.Main_Ad);
  } else if (IsAppOpenAvailable(Appopen_Type.Fallback_Ad)) {
    Show_AppOpen(Appopen_Type.Fallback_Ad);
  } else {
    fw::Log::Warning("App Open Not Available");
  }
}

// Passes the network a callback that schedules a retry on the fallback if the ad turns out not to
// be available after all. An unknown network does nothing.
void AdsManager::Show_AppOpen(AD_TYPE adType) {
  fw::Ref<AdsManager> self(this);
  AdAction notAvailable = [self] { if (self.IsValid()) self->OnAppOpenNotAvailable(); };
  if (adType == AD_TYPE::APPLOVIN) {
    fw::Log::Debug("Appopen Called from Applovin");
    if (ApplovinManager* m = ApplovinManager::Main.Get()) m->ShowAppOpen(notAvailable);
  } else if (adType == AD_TYPE::ADMOB) {
    fw::Log::Debug("Appopen Called from Admob");
    if (AdManager* m = AdManager::Main.Get()) m->ShowAppopenAd(-1, {}, notAvailable);
  }
}

void AdsManager::OnAppOpenNotAvailable() {
  // A set handle means a retry is already scheduled, so repeated reports do not pile up.
  if (!AppOpenAdNotAvailable_Coroutine.IsNull()) return;
  AppOpenAdNotAvailable_Coroutine = StartRoutine(AppOpenFallback());
}

fw::Routine AdsManager::AppOpenFallback() {
  co_await fw::WaitForSeconds(0.1f);
  // Permission is checked again because it can change during the delay. The handle is cleared only
  // after this call, so a not-available report made while it runs is dropped and does not start
  // another retry.
  if (CanShowAppOpen()) Show_AppOpen(Appopen_Type.Fallback_Ad);
  AppOpenAdNotAvailable_Coroutine = {};
}

// Waits without a time limit, because "AllAds" cannot be trusted to hold the remote value before
// the data has loaded. The two loads run as separate routines, so a network that never initializes
// does not hold up the other.
fw::Routine AdsManager::FirstFrame() {
  co_await fw::WaitUntil([] { return FirebaseManager::Main.IsValid() && FirebaseManager::Main->dataLoaded(); });
  if (RemoteBool("AllAds")) {
    StartRoutine(LoadAppOpen(Appopen_Type.Main_Ad, -1, true));
    StartRoutine(LoadAppOpen(Appopen_Type.Fallback_Ad, -1, true));
  }
  co_await fw::NextFrame();
}

fw::Routine AdsManager::LoadAppOpen(AD_TYPE adType, int adIndex, bool reload) {
  if (adType == AD_TYPE::ADMOB) {
    co_await fw::WaitUntil([] { return AdManager::Main.IsValid() && AdManager::Main->_initialized; });
    // The manager is fetched again and tested after the wait instead of being kept across it. An
    // unknown network takes neither branch and loads nothing.
    if (AdManager* m = AdManager::Main.Get())
      m->LoadAppOpenAd(adIndex, reload, {}, {}, {}, {}, {}, {}, [] { fw::Log::Debug("Admob View Failed"); });
  } else if (adType == AD_TYPE::APPLOVIN) {
    co_await fw::WaitUntil([] { return ApplovinManager::Main.IsValid() && ApplovinManager::Main->_initialized; });
    if (ApplovinManager* m = ApplovinManager::Main.Get())
      m->LoadAppOpenAd(adIndex, true, reload, {}, {}, {}, {}, {}, [] { fw::Log::Debug("Appopen View Failed"); });
  }
  co_await fw::NextFrame();
}

void AdsManager::ToggleBanner(AD_TYPE adType, int adIndex, bool show) {
  // Each value reaches the banner of the network it names.
  if (adType == AD_TYPE::ADMOB) {
    if (AdManager* m = AdManager::Main.Get()) m->ToggleBannerAd(adIndex, show);
  } else if (adType == AD_TYPE::APPLOVIN) {
    if (ApplovinManager* m = ApplovinManager::Main.Get()) m->ToggleBannerAd(adIndex, show);
  }
}

void AdsManager::ShowAllBanners(bool show) {
  ToggleBanner(AD_TYPE::ADMOB, -1, show);
  ToggleBanner(AD_TYPE::APPLOVIN, -1, show);
}

// Gives devices with up to 3500 MB more time: 3500 MB waits 15 seconds, 3501 MB waits 8. It counts
// real time. Nothing here sets timeFinished back to false, so a second splash run on the same
// component would show no ads.
fw::Routine AdsManager::TimeOutCheck() {
  float wait = AdsDevice::SystemMemoryMB() <= 3500 ? 15.0f : 8.0f;
  co_await fw::WaitForSecondsRealtime(wait);
  timeFinished = true;
}

// Plays the splash steps in order: remote data, optional app-open, then optional interstitial. The
// time-out ends the waits for remote data and for an interstitial, but not the wait for Firebase
// to initialize.
fw::Routine AdsManager::WaitForAdLoading() {
  ConnectionDetector* detector = ConnectionDetector::Main.Get();
  auto firebaseReady = [] { return FirebaseManager::Main.IsValid() && FirebaseManager::Main->Initialized(); };
  if (detector && detector->InternetReachable()) {
    // Started before the Firebase wait, so time spent initializing uses up the same 15 or 8
    // seconds.
    StartRoutine(TimeOutCheck());
    co_await fw::WaitUntil(firebaseReady);
    co_await fw::WaitUntil([this] { return (FirebaseManager::Main.IsValid() && FirebaseManager::Main->dataLoaded()) || timeFinished; });
  } else {
    // Offline, the deadline counts as already passed. Both splash ads are therefore skipped and
    // the interstitial wait below ends at once, while the fixed pauses still run.
    timeFinished = true;
    co_await fw::WaitUntil(firebaseReady);
    LogEvent("Loading_Before_Interstitial", this);
    co_await fw::WaitForSeconds(1.0f);
  }
  bool splashAppOpen = GenericInterstitial::SplashAppOpen();
  bool splashInterstitial = GenericInterstitial::SplashInterstitial();
  if (splashAppOpen) {
    co_await fw::WaitForSeconds(1.0f);
    // Checked after the pause, since the time-out may have been reached during it.
    if (!timeFinished) {
      AdDecisionScope d("splash app-open");
      d.Gate("SplashAppOpen gate", "true", true);
      d.Gate("splash time-out not reached", "true", true);
      bool mainLoaded = IsAppOpenAvailable(Appopen_Type.Main_Ad), fallbackLoaded = IsAppOpenAvailable(Appopen_Type.Fallback_Ad);
      d.Gate("app-open loaded on main", YesNo(mainLoaded), mainLoaded);
      // The gate shows the fallback's own state but passes if either network has an ad, so an
      // empty fallback is not recorded as a blocker when the main network can serve.
      d.Gate("app-open loaded on fallback", YesNo(fallbackLoaded), fallbackLoaded || mainLoaded);
      Show_AppOpen();
      if (mainLoaded || fallbackLoaded) d.Finish("app-open shown", mainLoaded ? "from the main network" : "from the fallback network");
      else d.Finish("not shown", "no app-open ad loaded on either network yet");
    }
    co_await fw::WaitForSeconds(1.0f);
  }
  // The time-out releases this wait so start-up cannot hang on an ad that never loads. It also
  // rules the ad out below: with an 8 second limit, an interstitial ready at 7.5 seconds is still
  // skipped, because the 1 second pause runs past the limit.
  co_await fw::WaitUntil([this] { return Check_Any_Interstitial_Available() || timeFinished; });
  co_await fw::WaitForSeconds(1.0f);
  // Tested only after the wait, so start-up takes the same time to get here whether or not the
  // splash interstitial is enabled.
  if (!splashInterstitial) co_return;
  if (!timeFinished) {
    AdDecisionScope d("splash interstitial");
    d.Gate("SplashInterstitial gate", "true", true);
    d.Gate("splash time-out not reached", "true", true);
    // ShowInterstitial applies the AllAds switch and the network choice itself, so neither is
    // tested here.
    ShowInterstitial(-1, true);
  }
  co_await fw::WaitForSeconds(1.0f);
}
