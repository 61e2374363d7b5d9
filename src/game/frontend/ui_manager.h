#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/sprite.h"

namespace SceneCalls {
class Method;
}
namespace fw {
class Input;
class TweenAnimation;
namespace ui {
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace fw

/// The screen flow of the game scene: one operation per screen change, each switching panels,
/// restarting the opened panel's tweens by id, playing the click, logging its events and asking
/// the interstitial gate where the change is an ad opportunity. Every way back to the menu
/// reloads the game scene. Escape (Android back) pauses a race or closes the open panel; losing
/// the window's focus pauses a race.
class UIManager : public fw::Component {
  FW_COMPONENT(UIManager)
 public:
  static inline fw::Ref<UIManager> instance;

  fw::Ref<fw::ui::RectTransform> needle;
  fw::Ref<fw::GameObject> mainMenu, gameplay, win, lose, skinUnlock, settings, pause, selectionScreen, NoInternet,
      rateUs;
  /// The menu's whole-screen tap area: Space, Return and the pad's A or Start press it as a tap.
  fw::Ref<fw::GameObject> tapToStart;
  fw::Ref<fw::TweenAnimation> panelTweens;
  fw::Ref<fw::ui::Text> LevelCounter;
  fw::Ref<fw::ui::RectTransform> menuTop, levelBar, gameplayTop;
  float offset = 167.6f;
  /// Pause the race when the window loses focus.
  bool pauseOnFocusLoss = true;
  /// The menu's level bar: three slots with captions, the bar between them and the sprite of a
  /// slot already reached.
  std::vector<fw::Ref<fw::ui::Image>> levelBarSlots;
  std::vector<fw::Ref<fw::ui::Text>> levelBarTexts;
  fw::Ref<fw::ui::Image> levelBarFill;
  fw::ui::Sprite levelOn;
  /// The sprint booster button of this gameplay screen. The game scene's own fallback screen
  /// has one too; this one is shown, so the booster is told to hide this one when granted.
  fw::Ref<fw::GameObject> sprintBoosterBtn;
  /// Where a toast shows without Android: a panel with the icon and a text, shown for
  /// toastSeconds of real time.
  fw::Ref<fw::GameObject> toastPanel;
  fw::Ref<fw::ui::Text> toastText;
  float toastSeconds = 2.5f;

  static void Describe(fw::TypeBuilder<UIManager>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

  void Menu();
  void LevelVisit();
  void Gameplay();
  void Pause();
  void Resume();
  void Restart();
  void Home();
  /// The free-ride park, a scene of its own outside the race.
  void FreeRide();
  void WinNoThanks();
  void Settings();
  /// The settings' privacy button: the consent form again, to change the choice made at start-up.
  void PrivacyOptions();
  void Shop();
  void ShopBack();
  void SelectionScreen();
  void SkinUnlock();
  void WinScreen();
  void LoseScreen();
  void ShowNoInternet(bool showPopup);
  void RateUsPanel(bool Show);
  void MoreGames();
  void RateUs();
  void LevelNumberCounter(int LevelNumber);
  void ChangeRectHeight(fw::ui::RectTransform* rect);
  void ChangeRectPos(fw::ui::RectTransform* rect);
  void SpeedoMeterNeedUI(float angle);
  void OpenURL(const std::string& Url);
  /// The overlay's sprint booster button: asks the race's booster for its rewarded ad.
  void SprintBooster();
  /// Leaves the selection screen for the race if one runs, else for the menu.
  void CloseShop();
  /// A native toast with the application's icon (Android); on the desktop the scene's toast
  /// panel shows it (and it is logged).
  static void ShowToastWithIcon(const std::string& message);
  /// The toast shown on the desktop now, or empty.
  std::string ShownToast() const;

  /// A race is under way and not paused (the back key and focus loss pause it).
  bool RaceRunning() const;
  // Keys and pads: start, pause, resume, back and the booster, as the screen's buttons do.
  void HandleKeysAndPads(const fw::Input& input);
  // Presses a button as a tap would, if a tap could reach it now (nothing over it).
  bool PressIfReachable(fw::GameObject* go);

 private:
  void Click();
  void RestartTweens(const std::string& id);
  void LogEvent(const std::string& name);
  void Gate(const SceneCalls::Method& method);
  int Level() const;
  void FillLevelBar();
  /// The native toast; false when the Java side failed before it could be shown.
  static bool ShowAndroidToast(const std::string& message);
  bool m_paused = false;
  // The in-race shop stopped the race; closing the shop starts it again.
  bool m_shopPausedRace = false;
  double m_toastUntil = -1;
};
