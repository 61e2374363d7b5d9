#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"

/// The ad network of a request.
enum class AD_TYPE : int32_t { ADMOB = 0, APPLOVIN = 1 };
std::string AdTypeName(AD_TYPE type);

/// The main and fallback network of one full-screen format.
struct AD_Type {
  AD_TYPE Main_Ad = AD_TYPE::ADMOB;
  AD_TYPE Fallback_Ad = AD_TYPE::ADMOB;
};

template <>
struct fw::FieldTraits<AD_Type> {
  static fw::Status Read(const fw::Json& j, AD_Type& out, const fw::FieldContext& ctx);
};

/// The single entry point through which the game asks for full-screen ads: picks the main or
/// fallback network of the format by availability, logs every outcome as an analytics event,
/// retries a failed showing on the fallback network, counts rewarded requests that found no
/// ad, loads the app-open ads once remote data has arrived, shows app-open ads with a short
/// retry on the fallback, and forwards banner visibility. Whether an ad is wanted at a moment
/// is decided by the placement gates and the screens, not here. Survives scene loads.
class AdsManager : public fw::Component {
  FW_COMPONENT(AdsManager)
 public:
  static inline fw::Ref<AdsManager> Instance;

  AD_Type Appopen_Type;
  AD_Type Interstitial_Type;
  AD_Type RVD_Type;
  int32_t AdNotAvailable = 0;
  bool timeFinished = false;
  float EventTimer = 0;
  float EventTimerVal = 3;
  bool IsEventTimerDeactive = false;
  fw::RoutineHandle AppOpenAdNotAvailable_Coroutine;
  /// Run the splash ad sequence on the first frame (the boot scene sets it).
  bool runSplashSequence = false;

  static void Describe(fw::TypeBuilder<AdsManager>& t);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowInterstitial(int adIndex, bool reload, AdAction onAdOpen = {}, AdAction onAdClose = {}, AdAction onViewFail = {});
  /// The reward must be granted in onRewardGranted only; it runs once per reward the network
  /// reports, never otherwise.
  void ShowRewarded(int adIndex, bool reload, AdAction onViewSuccess = {}, AdAction onAdClose = {}, AdAction onViewFail = {},
                    AdAction onRewardGranted = {});
  void RVD_OnlineOffline_Events();
  bool CanShow_Ads() const;
  bool Check_Any_Interstitial_Available() const;
  bool Check_Rewarded_Available() const;
  bool CanShowAppOpen() const;
  void Show_AppOpen();
  void ToggleBanner(AD_TYPE adType, int adIndex, bool show);
  /// Shows or hides every banner of both networks (scene wiring: menus, start-up).
  void ShowAllBanners(bool show);
  fw::Routine WaitForAdLoading();

  bool CanShow_Main_Ads(AD_TYPE t) const { return CheckCanShowAd(t); }
  bool Check_Interstitial_Available(AD_TYPE t) const { return IsInterstitialAvailable(t); }
  bool Check_Rewarded_Available(AD_TYPE t) const { return IsRewardedAvailable(t); }
  bool Check_AppOpen_Available(AD_TYPE t) const { return IsAppOpenAvailable(t); }

 private:
  bool CheckCanShowAd(AD_TYPE adType) const;
  bool IsInterstitialAvailable(AD_TYPE adType) const;
  bool IsRewardedAvailable(AD_TYPE adType) const;
  bool IsAppOpenAvailable(AD_TYPE adType) const;
  void Show_Interstitial(AD_TYPE adType, int adIndex, bool reload, AdAction onAdOpen, AdAction onAdClose, AdAction onViewFail,
                         const std::string& FirebaseKey, uint64_t decision, bool lastTry = true);
  void Show_Rewarded(AD_TYPE adType, int adIndex, bool reload, AdAction onViewSuccess, AdAction onAdClose, AdAction onViewFail,
                     AdAction onRewardGranted, const std::string& FirebaseKey, uint64_t decision, bool lastTry = true);
  void Show_AppOpen(AD_TYPE adType);
  fw::Routine LoadAppOpen(AD_TYPE adType, int adIndex, bool reload);
  void RestrictBackgroundAppOpenForFallback();
  void StartEventTimer();
  fw::Routine EventWindow();
  fw::Routine TimeOutCheck();
  fw::Routine FirstFrame();
  fw::Routine AppOpenFallback();
  void OnAppOpenNotAvailable();
  void LogEvent(std::string_view eventName);
  void LogEvent(std::string_view eventName, const fw::Object* sender);
  bool RemoteBool(std::string_view key) const;
  AdAction LogAfter(AdAction cb, const std::string& eventName);
};
