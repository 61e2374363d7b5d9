#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"

/// The interstitial placements of the screens (Settings, Home, shop back, win no-thanks, pause,
/// level fail): each asks the facade for an interstitial only when its remote switch is on,
/// its exclusion list does not name the level or launch, no reward was just granted (shop and
/// win), and the spacing since the last gated close (one per run) has run out.
class GenericInterstitial : public fw::Component {
  FW_COMPONENT(GenericInterstitial)
 public:
  static inline fw::Ref<GenericInterstitial> instance;
  fw::RoutineHandle InterstialAdRoutine;
  static inline bool InterstitialTimerAdShouldShow = true;
  /// A passing pause gate also asks for an interstitial (spaced like the others).
  bool pauseShowsInterstitial = true;

  static void Describe(fw::TypeBuilder<GenericInterstitial>& t);
  void Awake() override;
  void OnDestroy() override;

  void Setting_Interstitial();
  void Home_Interstitial();
  void ShopBack_Interstitial();
  void LevelWin_Interstitial();
  void LevelPause_Interstitial();
  void LevelFail_Interstitial();

  void ShowInterstitial();
  void InterstitialTimerAdStart();

  /// Exclusion-list tests; an entry that is not a decimal integer is skipped with a warning.
  static bool ExcludeLevel(const std::string& excludeName, const std::string& prefsName, bool Incremented);
  static bool SessionsExclude(const std::string& excludeName);
  static bool LevelFailCount(const std::string& excludeName, int failCount);
  static int Sessions();

  static bool HomeSettingsAd();
  static bool ShopBackAd();
  static bool LevelWinAd();
  static bool PauseAd();
  static bool LevelFailAd();
  static bool SplashAppOpen();
  static bool SplashInterstitial();
  static bool InetstitialTimerControl();
  static int64_t InterstitialTimer();

  /// Splits an exclusion list: trimmed as a whole, split at every comma, empty entries kept;
  /// entries that are not integers come back empty.
  static std::vector<std::optional<int64_t>> ParseExclusionList(std::string_view text);

 private:
  fw::Routine SpacingTimer(float seconds);
  enum class ListKind { None, Level, LevelJustWon, Launch };
  /// Runs a placement: its switch, its exclusion list, the rewarded-watched skip, the request.
  void Placement(const char* placement, const char* switchKey, const char* listKey, ListKind kind, bool rewardedSkip, bool request);
  std::string LogName() const;
};
