/*
 * Drives the notices a player sees when an ad cannot be shown, by switching wired scene objects on
 * and off. The loading and wait notices each have a flag that drops repeated requests while they
 * are up. A missing ad leads either to a short-lived copy of the loading notice or, offline, to a
 * panel that a routine takes down once the connection returns. Unset object references are
 * tolerated throughout.
 */
#include "game/ads/ads_loading.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/device/android_bridge.h"
#include "engine/device/java_class.h"
#include "engine/device/java_exception.h"
#include "engine/device/java_object.h"
#include "engine/device/system_info.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/text.h"
#include "game/ads/connection_detector.h"
#include "game/telemetry/firebase_manager.h"

void AdsLoading::Describe(fw::TypeBuilder<AdsLoading>& t) {
  t.Field("_noRewardedDuration", &AdsLoading::_noRewardedDuration)
      .Field("_noRewarded", &AdsLoading::_noRewarded)
      .Field("_noInternet", &AdsLoading::_noInternet)
      .Field("_wait", &AdsLoading::_wait)
      .Field("adPopupPrefab", &AdsLoading::adPopupPrefab)
      .Method("DisplayLoading", &AdsLoading::DisplayLoading)
      .Method("DisplayWait", &AdsLoading::DisplayWait)
      .Method("HideWait", &AdsLoading::HideWait)
      .Method("OnAdNotAvailable", &AdsLoading::OnAdNotAvailable)
      .Method("NotInternetClose", &AdsLoading::NotInternetClose)
      .Method("OpenWifiSettingsScreen", &AdsLoading::OpenWifiSettingsScreen);
}
FW_REGISTER_COMPONENT(AdsLoading)

namespace {
void SetActive(const fw::Ref<fw::GameObject>& o, bool active) {
  if (fw::GameObject* g = o.Get()) g->SetActive(active);
}
}  // namespace

// The flag is cleared only when HideLoadingAfter ends, so with the default 2 second duration a
// second call after 1 second neither restarts nor extends the notice.
void AdsLoading::DisplayLoading() {
  if (_isDisplayingLoading) return;
  _isDisplayingLoading = true;
  gameObject()->SetActive(true);
  SetActive(_noRewarded, true);
  StartRoutine(HideLoadingAfter());
}

fw::Routine AdsLoading::HideLoadingAfter() {
  co_await fw::WaitForSeconds(_noRewardedDuration);
  SetActive(_noRewarded, false);
  _isDisplayingLoading = false;
}

void AdsLoading::DisplayWait() {
  if (_isDisplayingWait) return;
  _isDisplayingWait = true;
  SetActive(_wait, true);
}

void AdsLoading::HideWait() {
  SetActive(_wait, false);
  _isDisplayingWait = false;
}

// A missing ConnectionDetector counts as offline. Online, each call shows its own copy of the
// notice, so _noRewarded and the DisplayLoading flag are left alone and overlapping calls do not
// cut each other short.
void AdsLoading::OnAdNotAvailable() {
  ConnectionDetector* d = ConnectionDetector::Main.Get();
  if (d && d->InternetReachable()) {
    fw::GameObject* notice = _noRewarded.Get();
    if (!notice) return;
    auto copy = engine().scenes().loader().Clone(*notice, notice->transform().parent());
    if (!copy) {
      fw::Log::Warning("ads loading notice cannot be copied: {}", copy.error());
      return;
    }
    copy.value()->SetActive(true);
    if (auto* text = copy.value()->GetComponentInChildren<fw::ui::Text>()) text->text = "Ads are loading..";
    StartRoutine(DestroyAfter(fw::Ref<fw::GameObject>(copy.value()), 1.25f));
    return;
  }
  SetActive(_noInternet, true);
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent("no_internet_visit", this);
  // Stopping the earlier wait keeps one routine per panel; otherwise two calls while offline would
  // log "internet_connected" twice.
  if (!noInternetRoutine.IsNull()) StopRoutine(noInternetRoutine);
  noInternetRoutine = StartRoutine(WaitForInternet());
}

fw::Routine AdsLoading::DestroyAfter(fw::Ref<fw::GameObject> copy, float seconds) {
  co_await fw::WaitForSeconds(seconds);
  // The copy is looked up again after the delay because it may have been destroyed in the
  // meantime.
  if (fw::GameObject* g = copy.Get()) g->world().Destroy(g);
}

fw::Routine AdsLoading::WaitForInternet() {
  co_await fw::WaitUntil([] { return ConnectionDetector::Main.IsValid() && ConnectionDetector::Main->InternetReachable(); });
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent("internet_connected", this);
  SetActive(_noInternet, false);
  noInternetRoutine = {};
}

// Hides the panel but leaves WaitForInternet running, so the reconnect is still logged later.
void AdsLoading::NotInternetClose() { SetActive(_noInternet, false); }

void AdsLoading::OpenWifiSettingsScreen(bool isWifi) {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  if (!fw::AndroidBridge::Current() || !info || !info->isAndroid()) {
    fw::Log::Warning("Wi-Fi settings can only be opened on Android devices.");
    return;
  }
  // Logged before the launch, so the click counts even when Java throws below.
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(isWifi ? "wifi_click" : "data_click", this);
  try {
    fw::JavaObject intent("android.content.Intent", std::string(isWifi ? "android.settings.WIFI_SETTINGS" : "android.settings.DATA_ROAMING_SETTINGS"));
    fw::JavaClass(fw::AndroidBridge::kPlayerClass).GetStatic<fw::JavaObject>("currentActivity").Call("startActivity", intent);
  } catch (const fw::JavaException& e) {
    fw::Log::Warning("Wifie Exception: {}", e.message());
  }
}
