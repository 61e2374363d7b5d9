/*
 * Decides whether a named moment in the game may ask for an interstitial. The placement methods
 * hand their remote keys to Placement, which tests the remote switch, the exclusion list and, for
 * some, the reward flag, and stops at the first refusal. A placement that passes goes on to
 * ShowInterstitial, which checks the spacing flag and sends the request to AdsManager. The close
 * callback then starts the spacing timer, which holds that flag down until it runs out. The flag
 * is static, so it is shared between instances and survives them.
 */
#include "game/ads/generic_interstitial.h"

#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/run_statics.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ad_decision_log.h"
#include "game/ads/ads_manager.h"
#include "game/race/game_manager.h"
#include "game/telemetry/firebase_manager.h"

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

FirebaseManager* Fb() { return FirebaseManager::Main.Get(); }
// Without a FirebaseManager every switch reads as off, so no placement gets past its first gate.
bool RemoteBool(const char* key) { return Fb() && Fb()->GetBool(key); }
std::string RemoteString(const std::string& key) { return Fb() ? Fb()->GetString(key) : std::string(); }

// An unset preference, or no engine at all, counts as 1, so a new player is on level 1 and launch
// 1 for the lists.
int Pref(const std::string& key) {
  fw::Engine* e = fw::Engine::Current();
  return e ? e->prefs().GetInt(key, 1) : 1;
}

std::string ListText(const std::vector<std::optional<int64_t>>& list, std::string_view raw) {
  (void)list;
  return Trim(raw);
}

// Tests `value` against the list under `key`; garbled entries are reported once per read and
// never match, so a broken list excludes nothing rather than everything.
bool Contains(const std::string& key, const std::vector<std::optional<int64_t>>& list, std::string_view raw, int64_t value) {
  bool warned = false;
  for (const auto& entry : list) {
    if (!entry) {
      // An empty text still parses to one null entry; this check keeps a list that was simply left
      // blank from being logged as garbled.
      if (!warned && !Trim(raw).empty()) {
        fw::Log::Warning("remote exclusion list {} = \"{}\" has an entry that is not a whole number; that entry is ignored", key, raw);
        warned = true;
      }
      continue;
    }
    if (*entry == value) return true;
  }
  return false;
}

const char* YesNo(bool b) { return b ? "true" : "false"; }

}  // namespace

void GenericInterstitial::Describe(fw::TypeBuilder<GenericInterstitial>& t) {
  t.Field("pauseShowsInterstitial", &GenericInterstitial::pauseShowsInterstitial)
      .Method("Setting_Interstitial", &GenericInterstitial::Setting_Interstitial)
      .Method("Home_Interstitial", &GenericInterstitial::Home_Interstitial)
      .Method("ShopBack_Interstitial", &GenericInterstitial::ShopBack_Interstitial)
      .Method("LevelWin_Interstitial", &GenericInterstitial::LevelWin_Interstitial)
      .Method("LevelPause_Interstitial", &GenericInterstitial::LevelPause_Interstitial)
      .Method("LevelFail_Interstitial", &GenericInterstitial::LevelFail_Interstitial);
}
FW_REGISTER_COMPONENT(GenericInterstitial)
// A fresh run has no spacing running since an interstitial closed.
FW_RESET_WITH_EACH_ENGINE([] { GenericInterstitial::InterstitialTimerAdShouldShow = true; });

// The first live instance keeps the slot; a later one leaves it alone, and OnDestroy clears it
// only for its holder.
void GenericInterstitial::Awake() {
  if (!instance.IsValid()) instance = this;
}

void GenericInterstitial::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
  // The spacing flag outlives this component; a timer cut short by a scene load must not leave
  // interstitials off for the rest of the process.
  if (!InterstialAdRoutine.IsNull()) InterstitialTimerAdShouldShow = true;
}

std::string GenericInterstitial::LogName() const { return gameObject()->name; }

// Returns one element per comma-separated piece, null where the piece is not a whole number: "3,
// 7,x" gives 3, 7, null. The result is never empty, since a blank text yields a single null.
std::vector<std::optional<int64_t>> GenericInterstitial::ParseExclusionList(std::string_view text) {
  std::string t = Trim(text);
  std::vector<std::optional<int64_t>> out;
  size_t start = 0;
  while (true) {
    size_t comma = t.find(',', start);
    std::string entry = Trim(std::string_view(t).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    int64_t v = 0;
    auto [p, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), v);
    // The whole piece must be consumed, so "12a" becomes null rather than 12, as does a number too
    // large for 64 bits.
    if (!entry.empty() && ec == std::errc() && p == entry.data() + entry.size()) out.emplace_back(v);
    else out.emplace_back(std::nullopt);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

int GenericInterstitial::Sessions() { return Pref("Session"); }

bool GenericInterstitial::ExcludeLevel(const std::string& excludeName, const std::string& prefsName, bool Incremented) {
  std::string raw = RemoteString(excludeName);
  auto list = ParseExclusionList(raw);
  fw::Log::Debug("LevelExclude: {}", ListText(list, raw));
  // With `Incremented` the stored level has already moved on, so the level just finished is one
  // less: a stored 8 is tested as 7.
  int v = Incremented ? Pref(prefsName) - 1 : Pref(prefsName);
  if (Incremented)
    for (const auto& e : list) fw::Log::Debug("Level No Check: {}", e ? std::to_string(*e) : std::string());
  return Contains(excludeName, list, raw, v);
}

bool GenericInterstitial::SessionsExclude(const std::string& excludeName) {
  std::string raw = RemoteString(excludeName);
  auto list = ParseExclusionList(raw);
  fw::Log::Debug("SessionExclude: {}", ListText(list, raw));
  return Contains(excludeName, list, raw, Sessions());
}

bool GenericInterstitial::LevelFailCount(const std::string& excludeName, int failCount) {
  std::string raw = RemoteString(excludeName);
  auto list = ParseExclusionList(raw);
  fw::Log::Debug("Level Fail Count: {}", ListText(list, raw));
  return Contains(excludeName, list, raw, failCount);
}

// The switch is tested first, and the list is neither read nor logged while it is off.
bool GenericInterstitial::HomeSettingsAd() { return RemoteBool("HomeSettingsAd") && !SessionsExclude("HomeSettingsAdSessionExclude"); }
bool GenericInterstitial::ShopBackAd() { return RemoteBool("ShopBackAd"); }
bool GenericInterstitial::LevelWinAd() { return RemoteBool("LevelWinAd") && !ExcludeLevel("LevelWinAdExclude", "Level", true); }
bool GenericInterstitial::PauseAd() { return RemoteBool("PauseAd") && !ExcludeLevel("PausedAdLevelExclude", "Level", false); }
bool GenericInterstitial::LevelFailAd() { return RemoteBool("LevelFailAd") && !ExcludeLevel("LeveFailAdExclude", "Level", false); }
// Both splash formats share one launch list, so listing a launch there turns off the two together;
// only their switches differ.
bool GenericInterstitial::SplashAppOpen() { return RemoteBool("SplashAppOpen") && !SessionsExclude("SplashAdSessionExclude"); }
bool GenericInterstitial::SplashInterstitial() { return RemoteBool("SplashInterstitial") && !SessionsExclude("SplashAdSessionExclude"); }
bool GenericInterstitial::InetstitialTimerControl() { return RemoteBool("InterstitialTimerControl"); }
int64_t GenericInterstitial::InterstitialTimer() { return Fb() ? Fb()->GetLong("InterstitialTimer") : 0; }

void GenericInterstitial::ShowInterstitial() {
  AdDecisionScope d("interstitial");
  d.Gate("spacing since the last close", InterstitialTimerAdShouldShow ? "run out" : "still running", InterstitialTimerAdShouldShow);
  if (!InterstitialTimerAdShouldShow) {
    d.Finish("not shown", "spacing timer still running after the last interstitial closed");
    return;
  }
  AdsManager* ads = AdsManager::Instance.Get();
  if (!ads) {
    d.Finish("not shown", "no ad facade in the scene");
    return;
  }
  // The ad may close after this component is gone, so the callback holds a Ref. With no component
  // left to run the timer, it opens the spacing flag instead of leaving it as it was.
  fw::Ref<GenericInterstitial> self(this);
  ads->ShowInterstitial(-1, true, {}, [self] {
    if (self.IsValid()) self->InterstitialTimerAdStart();
    else InterstitialTimerAdShouldShow = true;
  });
}

void GenericInterstitial::InterstitialTimerAdStart() {
  // With timer control off remotely there is no spacing, and the next request may follow at once.
  if (!InetstitialTimerControl()) {
    InterstitialTimerAdShouldShow = true;
    return;
  }
  InterstitialTimerAdShouldShow = false;
  // A timer left running would open the flag too early: with 30 s of spacing and closes at 0 s and
  // 20 s, the first would end at 30 s instead of 50 s.
  if (!InterstialAdRoutine.IsNull()) StopRoutine(InterstialAdRoutine);
  InterstialAdRoutine = StartRoutine(SpacingTimer(static_cast<float>(InterstitialTimer())));
}

fw::Routine GenericInterstitial::SpacingTimer(float seconds) {
  co_await fw::WaitForSeconds(seconds);
  InterstitialTimerAdShouldShow = true;
  // A null handle means no timer is running; OnDestroy and InterstitialTimerAdStart both rely on
  // that.
  InterstialAdRoutine = {};
}

void GenericInterstitial::Placement(const char* placement, const char* switchKey, const char* listKey, ListKind kind, bool rewardedSkip,
                                    bool request) {
  AdDecisionScope d(placement);
  bool on = RemoteBool(switchKey);
  d.Gate(std::string("remote switch ") + switchKey, YesNo(on), on);
  bool excluded = false;
  // Kind None skips the lookup entirely, so its list key is not used.
  if (on && kind != ListKind::None) {
    switch (kind) {
      case ListKind::Level: excluded = ExcludeLevel(listKey, "Level", false); break;
      case ListKind::LevelJustWon: excluded = ExcludeLevel(listKey, "Level", true); break;
      case ListKind::Launch: excluded = SessionsExclude(listKey); break;
      case ListKind::None: break;
    }
    // Works out again, for the record only, the number the list was tested against. It must follow
    // the same choices as the switch above, or the log would show a value that was not the one
    // compared.
    int value = kind == ListKind::Launch ? Sessions() : kind == ListKind::LevelJustWon ? Pref("Level") - 1 : Pref("Level");
    d.Gate(std::string("exclusion list ") + listKey,
           fmt::format("\"{}\" against {} {}", Trim(RemoteString(listKey)), kind == ListKind::Launch ? "launch" : "level", value), !excluded);
  }
  bool gate = on && !excluded;
  if (!gate) {
    if (kind == ListKind::Level && std::string(placement) == "LevelPause_Interstitial") fw::Log::Debug("Pause Level Excluded");
    d.Finish("not shown", on ? std::string("this ") + (kind == ListKind::Launch ? "launch" : "level") + " is on the exclusion list"
                             : std::string("the remote switch ") + switchKey + " is off");
    return;
  }
  if (rewardedSkip) {
    // Reached only once the switch and the list have passed, so a placement refused by either
    // leaves the flag set for a later one.
    bool watched = GameManager::rewardedWatched;
    d.Gate("no reward just granted", watched ? "reward just granted" : "none", !watched);
    if (watched) {
      // Cleared before the spacing check is ever reached, so the skip is used up even if the timer
      // would have refused the ad anyway.
      GameManager::rewardedWatched = false;
      d.Finish("not shown", "a rewarded ad was just watched; this placement is skipped once");
      return;
    }
  }
  if (request) ShowInterstitial();
  else d.Finish("not shown", "the pause placement only logs");
  // Also written when ShowInterstitial turned the request down, so this line means the placement's
  // own gates passed, not that an ad appeared.
  fw::Log::Debug("{} by {}", placement, LogName());
}

// Uses the same switch and launch list as Home_Interstitial; a remote change to either affects
// both.
void GenericInterstitial::Setting_Interstitial() {
  Placement("Setting_Interstitial", "HomeSettingsAd", "HomeSettingsAdSessionExclude", ListKind::Launch, false, true);
}
void GenericInterstitial::Home_Interstitial() {
  Placement("Home_Interstitial", "HomeSettingsAd", "HomeSettingsAdSessionExclude", ListKind::Launch, false, true);
}
void GenericInterstitial::ShopBack_Interstitial() { Placement("ShopBack_Interstitial", "ShopBackAd", "", ListKind::None, true, true); }
// Runs after the stored level has advanced, hence the just-won kind; the plain level kind would
// test the next level instead.
void GenericInterstitial::LevelWin_Interstitial() {
  Placement("LevelWin_Interstitial", "LevelWinAd", "LevelWinAdExclude", ListKind::LevelJustWon, true, true);
}
void GenericInterstitial::LevelFail_Interstitial() {
  // These keys must stay identical to those in LevelFailAd, or the two would answer from different
  // lists.
  Placement("LevelFail_Interstitial", "LevelFailAd", "LeveFailAdExclude", ListKind::Level, false, true);
}
void GenericInterstitial::LevelPause_Interstitial() {
  // With pauseShowsInterstitial false the gates are still tested and recorded, but no ad is
  // requested.
  Placement("LevelPause_Interstitial", "PauseAd", "PausedAdLevelExclude", ListKind::Level, false, pauseShowsInterstitial);
}
