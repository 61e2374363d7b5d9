/*
 * Switches the game's panels and moves control between menu, race, pause, shop and result screens.
 * Start resets the clock and opens the level visit or the menu; Gameplay then marks the race as
 * started in GameManager, and that flag, read with the gameplay and pause panels' active state,
 * tells RaceRunning whether a race is on. Update hides an expired toast and turns keys and pads
 * into button presses or screen changes. Pause and Shop stop time and sound, and need Resume and
 * CloseShop to undo that unless a scene load follows. Other managers are looked up when needed and
 * passed over when absent.
 */
#include "game/frontend/ui_manager.h"

#include <SDL2/SDL_gamecontroller.h>
#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/device/android_bridge.h"
#include "engine/device/java_class.h"
#include "engine/device/java_exception.h"
#include "engine/device/java_object.h"
#include "engine/input/input.h"
#include "engine/net/url_opener.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tween_animation.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/ads/banner_bg_manager.h"
#include "game/audio/audio_manager.h"
#include "game/frontend/item_unlock.h"
#include "game/frontend/selection_manager.h"
#include "game/race/boosters_manager.h"
#include "game/race/game_manager.h"
#include "game/race/level_visit_camera.h"
#include "game/race/pref_keys.h"
#include "game/race/scene_calls.h"
#include "game/telemetry/firebase_manager.h"

using Pemberlin::Essentials::Audio::AudioManager;

void UIManager::Describe(fw::TypeBuilder<UIManager>& t) {
  t.Field("needle", &UIManager::needle)
      .Field("mainMenu", &UIManager::mainMenu)
      .Field("tapToStart", &UIManager::tapToStart)
      .Field("gameplay", &UIManager::gameplay)
      .Field("win", &UIManager::win)
      .Field("lose", &UIManager::lose)
      .Field("skinUnlock", &UIManager::skinUnlock)
      .Field("settings", &UIManager::settings)
      .Field("pause", &UIManager::pause)
      .Field("selectionScreen", &UIManager::selectionScreen)
      .Field("NoInternet", &UIManager::NoInternet)
      .Field("rateUs", &UIManager::rateUs)
      .Field("panelTweens", &UIManager::panelTweens)
      .Field("LevelCounter", &UIManager::LevelCounter)
      .Field("menuTop", &UIManager::menuTop)
      .Field("levelBar", &UIManager::levelBar)
      .Field("gameplayTop", &UIManager::gameplayTop)
      .Field("offset", &UIManager::offset)
      .Field("pauseOnFocusLoss", &UIManager::pauseOnFocusLoss)
      .Field("levelBarSlots", &UIManager::levelBarSlots)
      .Field("levelBarTexts", &UIManager::levelBarTexts)
      .Field("levelBarFill", &UIManager::levelBarFill)
      .Field("levelOn", &UIManager::levelOn)
      .Field("sprintBoosterBtn", &UIManager::sprintBoosterBtn)
      .Field("toastPanel", &UIManager::toastPanel)
      .Field("toastText", &UIManager::toastText)
      .Field("toastSeconds", &UIManager::toastSeconds, fw::AtLeast(0.0f))
      .Method("SprintBooster", &UIManager::SprintBooster)
      .Method("CloseShop", &UIManager::CloseShop)
      .Method("Menu", &UIManager::Menu)
      .Method("LevelVisit", &UIManager::LevelVisit)
      .Method("Gameplay", &UIManager::Gameplay)
      .Method("Pause", &UIManager::Pause)
      .Method("Resume", &UIManager::Resume)
      .Method("Restart", &UIManager::Restart)
      .Method("Home", &UIManager::Home)
      .Method("FreeRide", &UIManager::FreeRide)
      .Method("WinNoThanks", &UIManager::WinNoThanks)
      .Method("Settings", &UIManager::Settings)
      .Method("PrivacyOptions", &UIManager::PrivacyOptions)
      .Method("Shop", &UIManager::Shop)
      .Method("ShopBack", &UIManager::ShopBack)
      .Method("SelectionScreen", &UIManager::SelectionScreen)
      .Method("SkinUnlock", &UIManager::SkinUnlock)
      .Method("WinScreen", &UIManager::WinScreen)
      .Method("LoseScreen", &UIManager::LoseScreen)
      .Method("ShowNoInternet", &UIManager::ShowNoInternet)
      .Method("RateUsPanel", &UIManager::RateUsPanel)
      .Method("MoreGames", &UIManager::MoreGames)
      .Method("RateUs", &UIManager::RateUs)
      .Method("LevelNumberCounter", &UIManager::LevelNumberCounter)
      .Method("SpeedoMeterNeedUI", &UIManager::SpeedoMeterNeedUI)
      .Method("OpenURL", &UIManager::OpenURL);
}
FW_REGISTER_COMPONENT(UIManager)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method SprintBooster{"BoostersManager", "SprintBooster"};
const SceneCalls::Method SetPaused{"AudioMixerManager", "SetPaused"};
const SceneCalls::Method LevelPauseInterstitial{"GenericInterstitial", "LevelPause_Interstitial"};
const SceneCalls::Method HomeInterstitial{"GenericInterstitial", "Home_Interstitial"};
const SceneCalls::Method LevelWinInterstitial{"GenericInterstitial", "LevelWin_Interstitial"};
const SceneCalls::Method SettingInterstitial{"GenericInterstitial", "Setting_Interstitial"};
const SceneCalls::Method ShopBackInterstitial{"GenericInterstitial", "ShopBack_Interstitial"};
const SceneCalls::Method ChangeConsent{"AdMobInitialization", "ChangeConsent"};
}  // namespace Calls

// An empty reference is skipped, so a scene may leave out panels it has no use for.
void SetActive(const fw::Ref<fw::GameObject>& ref, bool active) {
  if (fw::GameObject* go = ref.Get()) go->SetActive(active);
}
// Reads the object's own flag, not its parents', so a panel switched on under a hidden parent
// still counts as active. An empty reference counts as inactive.
bool IsActive(const fw::Ref<fw::GameObject>& ref) {
  fw::GameObject* go = ref.Get();
  return go && go->activeSelf();
}
}  // namespace

// The first manager to wake keeps the static reference; a second one leaves it alone, and
// OnDestroy clears it only for its holder.
void UIManager::Awake() {
  if (!instance) instance = this;
}

void UIManager::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

// Time scale comes first because Restart and Home load a scene without restoring it: leaving from
// the pause panel would otherwise carry a scale of 0 into the new scene.
void UIManager::Start() {
  engine().time().timeScale = 1.0f;
  if (LevelVisitCamera* visit = LevelVisitCamera::instance.Get()) visit->ShowMenuOrLevelVisit();
  else Menu();
  LevelNumberCounter(Level());
  FillLevelBar();
  // These three shifts are relative to the layout's current values, so they belong here, once per
  // scene load; running them again would move the bars by another offset.
  ChangeRectHeight(menuTop.Get());
  ChangeRectPos(levelBar.Get());
  ChangeRectHeight(gameplayTop.Get());
  if (BannerBGManager* banner = BannerBGManager::Instance.Get()) SetActive(banner->bottombg, true);
  // Hands this scene's button to the boosters manager. HandleKeysAndPads later reads it back from
  // there to press it for the boost key.
  if (fw::GameObject* button = sprintBoosterBtn.Get())
    if (BoostersManager* boosters = engine().world().FindObjectOfType<BoostersManager>()) boosters->sprintBoosterBtn = button;
}

// GameManager's level takes precedence; the stored one serves scenes that have no GameManager.
int UIManager::Level() const {
  if (GameManager* gm = GameManager::instance.Get()) return gm->Level();
  return engine().prefs().GetInt(PrefKeys::Level, PrefKeys::LevelDefault);
}

void UIManager::Click() {
  if (AudioManager* am = AudioManager::Manager.Get()) am->ButtonClick();
}

// Replays the tweens that carry this id, through the scene's own tween component if one is
// assigned and otherwise through the global tween list.
void UIManager::RestartTweens(const std::string& id) {
  if (fw::TweenAnimation* tweens = panelTweens.Get()) tweens->RestartAllById(id);
  else fw::Tweens::Restart(id);
}

void UIManager::LogEvent(const std::string& name) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(name, this);
}

// The call's result is dropped, so the screen change that follows goes ahead whether or not
// anything in the scene took the call.
void UIManager::Gate(const SceneCalls::Method& method) { SceneCalls::Call(method); }

// Needs all three: a started race, the gameplay panel on and the pause panel off. Shop and
// SkinUnlock hide the gameplay panel, so this turns false there although gameStart is still set.
bool UIManager::RaceRunning() const {
  GameManager* gm = GameManager::instance.Get();
  return gm && gm->gameStart && IsActive(gameplay) && !IsActive(pause);
}

void UIManager::Update() {
  // A negative m_toastUntil means no toast is timed. This check stands ahead of the input lookup
  // so that a toast expires even when there is no input system.
  if (m_toastUntil >= 0 && engine().time().unscaledTime >= m_toastUntil) {
    m_toastUntil = -1;
    SetActive(toastPanel, false);
  }
  fw::Input* input = engine().GetSystem<fw::Input>();
  if (!input) return;
  HandleKeysAndPads(*input);
}

// Presses a button on behalf of a key or pad, but only if a finger could have pressed it: active
// in the hierarchy, enabled, interactable and not covered by something else. Returns whether the
// press happened, so the caller can let the key fall through to another use.
bool UIManager::PressIfReachable(fw::GameObject* go) {
  if (!go || !go->activeInHierarchy()) return false;
  auto* button = go->GetComponent<fw::ui::Button>();
  fw::UiSystem* ui = engine().GetSystem<fw::UiSystem>();
  if (!button || !button->isActiveAndEnabled() || !button->IsInteractable() || !ui) return false;
  // The UI element list supplies the frame needed to turn the button's centre into a screen point.
  // An object with no entry in the list cannot be pressed.
  for (const fw::ui::UiElement& e : ui->elements()) {
    if (e.object != go) continue;
    // The topmost target at its centre must be it or a child of it, as for a finger.
    for (fw::GameObject* hit = ui->Raycast(e.frame.ToScreen(e.frame.rect.center())); hit;
         hit = hit->transform().parent() ? hit->transform().parent()->gameObject() : nullptr)
      if (hit == go) {
        button->Press();
        return true;
      }
    return false;
  }
  return false;
}

// Gathers this frame's keys and the buttons of all connected pads into four intents, then lets at
// most one screen change act on them. The checks run from race to pause panel to menu to back, and
// the early returns keep one press from acting twice.
void UIManager::HandleKeysAndPads(const fw::Input& input) {
  bool racing = RaceRunning();
  fw::ui::EventSystem* events = fw::ui::EventSystem::current();
  // In a race the arrow keys and the d-pad ride; elsewhere they move the focus over the buttons.
  if (events) events->navigationEnabled = !racing;
  bool submitted = events && events->submittedThisFrame();
  bool start = input.GetKeyDown(SDL_SCANCODE_SPACE) || input.GetKeyDown(SDL_SCANCODE_RETURN) ||
               input.GetKeyDown(SDL_SCANCODE_KP_ENTER);
  bool back = input.GetKeyDown(SDL_SCANCODE_ESCAPE), pauseKey = input.GetKeyDown(SDL_SCANCODE_P);
  bool boost = input.GetKeyDown(SDL_SCANCODE_E);
  for (const fw::GameController& pad : input.controllers()) {
    start = start || pad.GetButtonDown(SDL_CONTROLLER_BUTTON_A) || pad.GetButtonDown(SDL_CONTROLLER_BUTTON_START);
    back = back || pad.GetButtonDown(SDL_CONTROLLER_BUTTON_B);
    // The pad's Start button sets both start and pauseKey. In a race it pauses, on the pause panel
    // it resumes, and elsewhere only its start meaning is left.
    pauseKey = pauseKey || pad.GetButtonDown(SDL_CONTROLLER_BUTTON_START);
    boost = boost || pad.GetButtonDown(SDL_CONTROLLER_BUTTON_Y);
  }
  if (racing) {
    if (boost) {
      // Goes through the button instead of calling the booster directly, so a hidden, disabled or
      // covered button also blocks the key.
      for (BoostersManager* b : engine().world().FindObjectsOfType<BoostersManager>()) PressIfReachable(b->sprintBoosterBtn.Get());
    }
    if (back || pauseKey) Pause();
    // Leaves before the pause panel is tested below; otherwise the press that has just opened it
    // would close it again in the same frame.
    return;
  }
  // Tested ahead of the tap to start because a pad's Start button raises both intents.
  if (IsActive(pause) && pauseKey) {
    Resume();
    return;
  }
  // The menu's tap to start, when nothing is over it (the focus's own submit pressed a button).
  if (start && !submitted && PressIfReachable(tapToStart.Get())) return;
  if (!back) return;
  // Back closes one panel at a time, the first open one in this order: pause, rating prompt,
  // settings, shop. With none of them open the press does nothing.
  if (IsActive(pause)) Resume();
  else if (IsActive(rateUs)) RateUsPanel(false);
  else if (IsActive(settings)) Menu();
  else if (IsActive(selectionScreen)) {
    // Repeats the steps of leaving the shop: the interstitial, then the selection manager dropping
    // a previewed item, then the panel closing and a race that was waiting going on.
    ShopBack();
    if (SelectionManager* sm = SelectionManager::instance.Get()) sm->Back();
    CloseShop();
  }
}

// Undoes the pause only if Shop made it, as m_shopPausedRace records. A shop opened from the menu
// therefore leaves sound and time scale untouched.
void UIManager::CloseShop() {
  SetActive(selectionScreen, false);
  if (m_shopPausedRace) {
    m_shopPausedRace = false;
    if (AudioManager* am = AudioManager::Manager.Get()) am->SetCycleSound(false);
    SceneCalls::Call(Calls::SetPaused, fw::Json(false));
    engine().time().timeScale = 1.0f;
  }
  // Asks gameStart and not RaceRunning, which is false here because Shop switched the gameplay
  // panel off.
  GameManager* gm = GameManager::instance.Get();
  if (gm && gm->gameStart) SetActive(gameplay, true);
  else Menu();
}

void UIManager::SprintBooster() { SceneCalls::Call(Calls::SprintBooster); }

// Shows progress within a group of three levels: slots up to the current one get the lit sprite,
// and the remaining slots keep the sprite they have. Captions and fill amount are worked out by
// GameManager from the same level.
void UIManager::FillLevelBar() {
  int level = Level();
  // The position in the group, kept within 0 to 2. Level 5 gives 4 % 3 = 1, so slots 0 and 1 light
  // up. The added 3 matters below level 1: level 0 gives -1 % 3 = -1 in C++, which becomes 2.
  int reached = ((level - 1) % 3 + 3) % 3;
  for (int i = 0; i <= reached && i < static_cast<int>(levelBarSlots.size()); ++i)
    if (fw::ui::Image* img = levelBarSlots[i].Get()) img->sprite = levelOn;
  for (size_t i = 0; i < levelBarTexts.size(); ++i)
    if (fw::ui::Text* text = levelBarTexts[i].Get()) text->SetText(GameManager::LevelBarCaption(level, static_cast<int>(i)));
  if (fw::ui::Image* bar = levelBarFill.Get()) bar->SetFillAmount(GameManager::LevelBarFill(level));
}

// Losing focus pauses only if pauseOnFocusLoss is set, whereas going to the background pauses
// regardless. Once the pause panel is up RaceRunning is false, so when both events arrive the
// second does not pause again.
void UIManager::OnApplicationFocus(bool focused) {
  if (!focused && pauseOnFocusLoss && RaceRunning()) Pause();
}

// A phone sending the game to the background: the race waits on the pause panel.
void UIManager::OnApplicationPause(bool paused) {
  if (paused && RaceRunning()) Pause();
}

// Also the way back from settings and from a shop opened outside a race, which is why it hides
// both panels. It does not touch the pause panel, the time scale or gameStart.
void UIManager::Menu() {
  if (AudioManager* am = AudioManager::Manager.Get()) am->ChangeToMainMenuMusic();
  if (GameManager* gm = GameManager::instance.Get()) gm->CamerSet(false);
  SetActive(mainMenu, true);
  SetActive(settings, false);
  SetActive(selectionScreen, false);
  RestartTweens("menu");
}

// Shows the level with the menu panels out of the way. The visit camera's target is switched on
// here, and Menu is what brings the main menu back.
void UIManager::LevelVisit() {
  if (GameManager* gm = GameManager::instance.Get()) gm->CamerSet(false);
  if (LevelVisitCamera* visit = LevelVisitCamera::instance.Get()) SetActive(visit->ObjectToFollow, true);
  SetActive(mainMenu, false);
  SetActive(settings, false);
  SetActive(selectionScreen, false);
}

void UIManager::Gameplay() {
  GameManager* gm = GameManager::instance.Get();
  // Only a start that skips the menu's tap (a bot, a call by name) gets here with the rating
  // prompt up, since the prompt covers the tap; the race must not run under it.
  if (IsActive(rateUs)) RateUsPanel(false);
  // From here on RateUsPanel refuses to open, CloseShop returns to the race instead of the menu,
  // and RaceRunning can become true once the gameplay panel is on.
  if (gm) gm->gameStart = true;
  int session = engine().prefs().GetInt(PrefKeys::Session, PrefKeys::SessionDefaultAtBoot);
  LogEvent(fmt::format("level_{}_start", Level()));
  // The same start is logged twice, the second time with the session number: session 2 on level 7
  // gives s_2_level_7_start.
  LogEvent(fmt::format("s_{}_level_{}_start", session, Level()));
  if (gm) gm->SetCamera();
  SetActive(mainMenu, false);
  SetActive(gameplay, true);
  RestartTweens("gameplay");
}

// Does not check for itself that a race is on; the key, focus and background handlers ask
// RaceRunning first. The sound calls take true here and false in Resume.
void UIManager::Pause() {
  LogEvent(fmt::format("level_{}_pause_click", Level()));
  Gate(Calls::LevelPauseInterstitial);
  Click();
  if (AudioManager* am = AudioManager::Manager.Get()) am->SetCycleSound(true);
  SceneCalls::Call(Calls::SetPaused, fw::Json(true));
  engine().time().timeScale = 0.0f;
  SetActive(gameplay, false);
  SetActive(pause, true);
  RestartTweens("pause");
}

// Reverses Pause step by step: cycle sound, mixer, time scale, then the two panels. A step added
// to one needs its counterpart in the other.
void UIManager::Resume() {
  Click();
  if (AudioManager* am = AudioManager::Manager.Get()) am->SetCycleSound(false);
  SceneCalls::Call(Calls::SetPaused, fw::Json(false));
  engine().time().timeScale = 1.0f;
  SetActive(pause, false);
  SetActive(gameplay, true);
}

// Loads the scene by its index. Home and WinNoThanks end here too, each after its own
// interstitial.
void UIManager::Restart() {
  Click();
  engine().scenes().LoadScene(1);
}

void UIManager::Home() {
  Gate(Calls::HomeInterstitial);
  Restart();
}

void UIManager::FreeRide() {
  Click();
  engine().scenes().LoadScene("FreeRide");
}

// Logs Level() - 1, as WinScreen does, so with Level() at 8 the event is level_7_win_nothanks.
void UIManager::WinNoThanks() {
  LogEvent(fmt::format("level_{}_win_nothanks", Level() - 1));
  Gate(Calls::LevelWinInterstitial);
  Restart();
}

void UIManager::Settings() {
  LogEvent("mainmenu_setting_visit_click");
  Gate(Calls::SettingInterstitial);
  Click();
  SetActive(mainMenu, false);
  SetActive(settings, true);
  RestartTweens("settings");
}

void UIManager::PrivacyOptions() {
  Click();
  // The consent lives with the ad services, kept from the boot scene; without them there is
  // no choice to change.
  if (!SceneCalls::Call(Calls::ChangeConsent)) fw::Log::Warning("privacy options: no ad services to ask");
}

// Opens the item panel over a race or over another screen. Only a race that is actually running is
// paused and recorded; from the pause panel RaceRunning is false, so the stopped clock is left for
// Resume to restart.
void UIManager::Shop() {
  Click();
  // The race waits while the player shops, as on the pause panel.
  if (RaceRunning() && !m_shopPausedRace) {
    // Set before the gameplay panel is hidden below, since RaceRunning could no longer tell
    // afterwards that a race was waiting.
    m_shopPausedRace = true;
    if (AudioManager* am = AudioManager::Manager.Get()) am->SetCycleSound(true);
    SceneCalls::Call(Calls::SetPaused, fw::Json(true));
    engine().time().timeScale = 0.0f;
  }
  SetActive(gameplay, false);
  SetActive(selectionScreen, true);
  RestartTweens("shop");
}

// Only asks for the interstitial. Closing the panel and resuming the race are left to CloseShop.
void UIManager::ShopBack() { Gate(Calls::ShopBackInterstitial); }

// The menu's way into the shop. Unlike Shop it never pauses anything, and it moves the camera with
// CamerSet(true), which Menu sets back to false.
void UIManager::SelectionScreen() {
  LogEvent("mainmenu_shop_visit_click");
  Click();
  if (GameManager* gm = GameManager::instance.Get()) gm->CamerSet(true);
  SetActive(mainMenu, false);
  SetActive(selectionScreen, true);
  RestartTweens("shop");
  // The selection manager has a field named ItemUnlock, the same as the item class, hence the
  // leading colons on the type. The item reloads the selection after the panel is switched on.
  if (SelectionManager* sm = SelectionManager::instance.Get())
    if (::ItemUnlock* item = sm->ItemUnlock.Get()) item->LoadSelectionData();
}

// First step after a win that shows an item; WinScreen then swaps this panel for the win panel.
void UIManager::SkinUnlock() {
  SetActive(gameplay, false);
  SetActive(skinUnlock, true);
  RestartTweens("skinunlock");
}

void UIManager::WinScreen() {
  Click();
  LogEvent(fmt::format("level_{}_continue_click", Level() - 1));
  SetActive(skinUnlock, false);
  SetActive(win, true);
  RestartTweens("win");
}

void UIManager::LoseScreen() {
  SetActive(lose, true);
  RestartTweens("lose");
}

void UIManager::ShowNoInternet(bool showPopup) {
  SetActive(gameplay, false);
  SetActive(NoInternet, showPopup);
  RestartTweens("NoInternet");
}

// Only opening can be refused. Hiding works at any time, which Gameplay relies on to clear the
// prompt as it starts a race.
void UIManager::RateUsPanel(bool Show) {
  // The prompt belongs to the menu: once a race has started it waits for the next scene load.
  GameManager* gm = GameManager::instance.Get();
  if (Show && gm && gm->gameStart) {
    fw::Log::Debug("rate us: a race is under way; the prompt waits for the menu");
    return;
  }
  SetActive(rateUs, Show);
  if (Show) RestartTweens("rateus");
}

void UIManager::MoreGames() {
  Click();
  SetActive(gameplay, false);
  SetActive(pause, false);
}

void UIManager::RateUs() {
  Click();
  SetActive(gameplay, false);
  SetActive(pause, false);
}

void UIManager::LevelNumberCounter(int LevelNumber) {
  if (fw::ui::Text* text = LevelCounter.Get()) text->SetText(fmt::format("Level {}", LevelNumber));
}

// Takes offset off the height: with an offset of 40, a sizeDelta.y of 200 becomes 160. A negative
// offset makes the rect taller.
void UIManager::ChangeRectHeight(fw::ui::RectTransform* rect) {
  if (rect) rect->sizeDelta.y -= offset;
}

// Moves the rect by offset along y and keeps x. Like the height change it builds on the current
// value, so a repeated call adds up.
void UIManager::ChangeRectPos(fw::ui::RectTransform* rect) {
  if (!rect) return;
  glm::vec2 p = rect->anchoredPosition();
  rect->SetAnchoredPosition({p.x, p.y + offset});
}

// Sets the needle's rotation outright instead of adding to it, so the caller passes the full angle
// each time. Only z turns; x and y are reset to 0.
void UIManager::SpeedoMeterNeedUI(float angle) {
  if (fw::ui::RectTransform* n = needle.Get()) n->transform().SetLocalEulerAngles(glm::vec3(0, 0, angle));
}

void UIManager::OpenURL(const std::string& Url) { fw::OpenUrl(Url); }

// Reports the scene's own toast panel only. A toast shown by Android leaves the panel off, so the
// result is then empty.
std::string UIManager::ShownToast() const {
  fw::ui::Text* text = toastText.Get();
  return IsActive(toastPanel) && text ? text->text : std::string();
}

// Tries Android's toast first and falls back to the scene's panel when there is no usable bridge
// or the call into Java fails. Without a manager or a panel the message ends up only in the debug
// log. A new message replaces the one on the panel and restarts its time.
void UIManager::ShowToastWithIcon(const std::string& message) {
  fw::AndroidBridge* bridge = fw::AndroidBridge::Current();
  if (!bridge || !bridge->available() || !ShowAndroidToast(message)) {
    fw::Log::Debug("toast: {}", message);
    UIManager* ui = instance.Get();
    if (!ui || !ui->toastPanel) return;
    if (fw::ui::Text* text = ui->toastText.Get()) text->SetText(message);
    // With toastSeconds at 2 and an unscaled time of 10, the panel goes off in the first Update at
    // or after 12.
    SetActive(ui->toastPanel, true);
    // Real time: a toast over the pause panel must still go away.
    ui->m_toastUntil = ui->engine().time().unscaledTime + ui->toastSeconds;
  }
}

// Builds a toast with the app's icon beside the message. True means the work was handed to
// Android's UI thread, not that the toast is already visible; false means a Java exception stopped
// it before that, and the caller uses the panel.
bool UIManager::ShowAndroidToast(const std::string& message) {
  try {
    fw::JavaClass player(fw::AndroidBridge::kPlayerClass);
    fw::JavaObject activity = player.GetStatic<fw::JavaObject>("currentActivity");
    // The activity handle is shared with the runnable, which Android runs later on its UI thread.
    auto act = std::make_shared<fw::JavaObject>(std::move(activity));
    // The message is captured by value because the runnable may run after this method has returned
    // and the caller's string is gone.
    act->Call<void>("runOnUiThread", fw::JavaRunnable{[act, message] {
      fw::JavaObject& activity = *act;
      fw::JavaObject layout("android.widget.LinearLayout", activity);
      layout.Call<void>("setOrientation", 0);
      layout.Call<void>("setPadding", 32, 24, 32, 24);
      layout.Call<void>("setGravity", 16);
      layout.Call<void>("setLayoutParams", fw::JavaObject("android.widget.LinearLayout$LayoutParams", -2, -2));
      fw::JavaObject bg("android.graphics.drawable.GradientDrawable");
      // An ARGB colour: alpha 0xd9 is 217 of 255, so black at about 85 percent. The cast is needed
      // because Java takes colours as a signed int, and this value does not fit one as a positive
      // number.
      bg.Call<void>("setColor", static_cast<int>(0xd9000000u));
      bg.Call<void>("setCornerRadius", 40.0f);
      layout.Call<void>("setBackground", bg);
      fw::JavaObject icon("android.widget.ImageView", activity);
      fw::JavaObject pm = activity.Call<fw::JavaObject>("getPackageManager");
      std::string package = activity.Call<std::string>("getPackageName");
      icon.Call<void>("setImageDrawable", pm.Call<fw::JavaObject>("getApplicationIcon", package));
      fw::JavaObject iconBg("android.graphics.drawable.GradientDrawable");
      iconBg.Call<void>("setShape", 0);
      iconBg.Call<void>("setCornerRadius", 28.0f);
      icon.Call<void>("setBackground", iconBg);
      // Without clipping, the square icon would be drawn over the rounded corners of its
      // background; the outline used for the cut comes from iconBg.
      icon.Call<void>("setClipToOutline", true);
      fw::JavaObject iconParams("android.widget.LinearLayout$LayoutParams", 80, 80);
      iconParams.Call<void>("setMargins", 0, 0, 16, 0);
      icon.Call<void>("setLayoutParams", iconParams);
      fw::JavaObject text("android.widget.TextView", activity);
      text.Call<void>("setText", message);
      text.Call<void>("setTextColor", -1);
      text.Call<void>("setTextSize", 12.0f);
      text.Call<void>("setTypeface", nullptr, 1);
      layout.Call<void>("addView", icon);
      layout.Call<void>("addView", text);
      fw::JavaClass toastClass("android.widget.Toast");
      // makeText supplies the Toast object and its duration; setView then puts the custom layout
      // in place of the standard view, so the visible message is the one set on the TextView.
      fw::JavaObject t = toastClass.CallStatic<fw::JavaObject>("makeText", activity, std::string(),
                                                                toastClass.GetStatic<int>("LENGTH_SHORT"));
      t.Call<void>("setView", layout);
      // Gravity 81 is 80 for bottom plus 1 for centred horizontally, and the last argument lifts
      // the toast 100 pixels from the bottom edge.
      t.Call<void>("setGravity", 81, 0, 100);
      t.Call<void>("show");
    }});
  } catch (const fw::JavaException& e) {
    // The player is still told: the scene's own toast panel stands in.
    fw::Log::Warning("toast: {}", e.what());
    return false;
  }
  return true;
}
