#pragma once
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"

/// The overlay that tells the player ads are still loading or the device is offline, and
/// opens the system's Wi-Fi or mobile-data settings.
class AdsLoading : public fw::Component {
  FW_COMPONENT(AdsLoading)
 public:
  float _noRewardedDuration = 2.0f;
  fw::Ref<fw::GameObject> _noRewarded;
  fw::Ref<fw::GameObject> _noInternet;
  fw::Ref<fw::GameObject> _wait;
  fw::Ref<fw::GameObject> adPopupPrefab;
  bool _isDisplayingLoading = false;
  bool _isDisplayingWait = false;
  fw::RoutineHandle noInternetRoutine;

  static void Describe(fw::TypeBuilder<AdsLoading>& t);
  void DisplayLoading();
  void DisplayWait();
  void HideWait();
  void OnAdNotAvailable();
  void NotInternetClose();
  void OpenWifiSettingsScreen(bool isWifi);

 private:
  fw::Routine HideLoadingAfter();
  fw::Routine WaitForInternet();
  fw::Routine DestroyAfter(fw::Ref<fw::GameObject> copy, float seconds);
};
