/*
 * Runs the boot screen. Start() records the launch in the preferences, settles an unpaid win and
 * starts Load(), which requests the game scene with its activation held back and starts Fill() to
 * move the bar. The bar follows loadingTime, not the real progress of the load. The two routines
 * meet in m_barFull: Load() sets it when its wait is over, and Fill() then stops drawing. The icon
 * is shared as well: ShowBar() moves it sideways while a looping tween makes it hop and tilt.
 */
#include "game/frontend/loading_splash.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/device/system_info.h"
#include "engine/net/url_opener.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/performance/quality_killer.h"
#include "game/performance/start_quality.h"
#include "game/race/pref_keys.h"
#include "game/race/win_ledger.h"
#include "game/telemetry/firebase_manager.h"

void LoadingSplash::Describe(fw::TypeBuilder<LoadingSplash>& t) {
  t.Field("ClassicMode", &LoadingSplash::ClassicMode)
      .Field("LoadingPanel", &LoadingSplash::LoadingPanel)
      .Field("PrivacyPolicyPanel", &LoadingSplash::PrivacyPolicyPanel)
      .Field("fill", &LoadingSplash::fill)
      .Field("percent", &LoadingSplash::percent)
      .Field("icon", &LoadingSplash::icon)
      .Field("loadingTime", &LoadingSplash::loadingTime)
      .Method("SetQuality", &LoadingSplash::SetQuality)
      .Method("PrivacyPolicyOpen", &LoadingSplash::PrivacyPolicyOpen)
      .Method("PrivacyPolicyClose", &LoadingSplash::PrivacyPolicyClose)
      .Method("OpenURL", &LoadingSplash::OpenURL);
}
FW_REGISTER_COMPONENT(LoadingSplash)

float LoadingSplash::ActivationWaitSeconds(int graphicsMemoryMB) {
  // The upper bounds are inclusive: 1024 MB waits 20 s, 1025 and 3100 MB wait 15 s, 3101 MB waits
  // 10 s. A size of 0, which Load() passes when there is no system info, gets the longest wait.
  if (graphicsMemoryMB <= 1024) return 20.0f;
  if (graphicsMemoryMB <= 3100) return 15.0f;
  return 10.0f;
}

void LoadingSplash::LogEvent(const std::string& name) {
  // Without a FirebaseManager the event is dropped, not kept for later.
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(name, this);
}

void LoadingSplash::Start() {
  fw::PreferenceStore& prefs = engine().prefs();
  // The presence of the key is the mark, whatever its value, so the event goes out on the first
  // launch with this store.
  if (!prefs.HasKey(PrefKeys::FirstOpenLogged)) {
    LogEvent("first_open_lifetime");
    // A write that fails is logged by the store and retried with its next write.
    (void)prefs.SetInt(PrefKeys::FirstOpenLogged, 1);
    // Flushed here instead of at some later write, because the game may be closed during the long
    // splash and would then log a first open again.
    prefs.Flush();
  }
  int session = prefs.GetInt(PrefKeys::Session, PrefKeys::SessionDefaultAtBoot);
  // Incrementing the largest int would be undefined behaviour, so the count stays there.
  if (session == std::numeric_limits<int>::max())
    fw::Log::Warning("\"Session\" is at its largest value {}; it stays there", session);
  else
    ++session;
  (void)prefs.SetInt(PrefKeys::Session, session);
  // The launch after one that died between a finish line and its payment pays it here, before
  // the splash's long wait, in which the player may well quit again.
  if (int paid = WinLedger::Settle(prefs))
    fw::Log::Warning("an earlier race was won and not paid before the game stopped: {} coins paid now", paid);
  // Uses the raised count: a stored 4 is logged as "s_5_loading_screen".
  LogEvent(fmt::format("s_{}_loading_screen", session));
  StartRoutine(Load());  // runs up to its first wait before the quality is set
  SetQuality();
}

// The icon's sequence loops without end, so it has to be stopped when its owner goes.
void LoadingSplash::OnDestroy() { wheelieTween.Kill(); }

fw::Routine LoadingSplash::Load() {
  StartLoadingAnimation(loadingTime);
  fw::SystemInfo* info = fw::SystemInfo::Current();
  // Without system info the network counts as reachable and the session is logged as online.
  bool reachable = !info || info->internetReachability() != fw::NetworkReachability::NotReachable;
  LogEvent(reachable ? "Online_Session" : "Offline_Session");
  if (fw::GameObject* panel = LoadingPanel.Get()) panel->SetActive(true);
  m_load = engine().scenes().LoadSceneAsync(ClassicMode);
  // Cleared before the first wait, so that a load that finishes early cannot switch scenes on its
  // own.
  m_load->allowSceneActivation = false;
  int graphicsMemory = info ? info->graphicsMemoryMB() : 0;
  float wait = ActivationWaitSeconds(graphicsMemory);
  fw::Log::Debug("splash: loading {} in the background, activation in {} s of game time ({} MB of graphics memory)",
                 ClassicMode, wait, graphicsMemory);
  // This wait runs on game time and stands still while the privacy panel holds the time scale at
  // 0. The extra 5 s below are real time and run on regardless.
  co_await fw::WaitForSeconds(wait);
  if (QualityKiller* killer = QualityKiller::instance.Get(); killer && killer->IsTargetDevice()) {
    fw::Log::Debug("splash: weak device, 5 s more");
    co_await fw::WaitForSecondsRealtime(5.0f);
  }
  fw::Log::Debug("splash: activating {}", ClassicMode);
  // The wait and the fill are timed apart: whichever ends first, the bar stands full as the
  // game scene takes over.
  ShowBar(1.0f);
  // There is no wait between drawing the full bar and setting this flag, so Fill() cannot draw a
  // smaller amount in between.
  m_barFull = true;
  m_load->allowSceneActivation = true;
}

void LoadingSplash::StartLoadingAnimation(float duration) {
  // A second start must not leave two sequences driving the same icon.
  wheelieTween.Kill();
  if (fw::ui::RectTransform* rt = icon.Get()) {
    fw::Ref<fw::GameObject> iconObject(rt->gameObject());
    fw::Ref<fw::ui::RectTransform> iconRect(rt);
    // The resting height is read once. With y = 40 the icon rises to 50 and returns to 40, so the
    // loops do not drift.
    float y = rt->anchoredPosition().y;
    auto anchoredY = [iconRect](float target, float seconds) {
      return fw::Tweens::To<float>(
          fw::Ref<fw::Object>(iconRect), [iconRect] { return iconRect->anchoredPosition().y; },
          [iconRect](float v) { iconRect->SetAnchoredPosition({iconRect->anchoredPosition().x, v}); }, target, seconds);
    };
    wheelieTween = fw::Tweens::Sequence();
    // Each Join runs beside the Append before it: 0.5 s up, 0.5 s down and 1 s of rest make a loop
    // of 2 s.
    wheelieTween.Append(fw::Tweens::LocalRotate(iconObject, {0, 0, 20}, 0.5f).SetEase(fw::Ease::OutQuad))
        .Join(anchoredY(y + 10, 0.5f).SetEase(fw::Ease::OutSine))
        .Append(fw::Tweens::LocalRotate(iconObject, {0, 0, 0}, 0.5f).SetEase(fw::Ease::InQuad))
        .Join(anchoredY(y, 0.5f).SetEase(fw::Ease::InSine))
        .AppendInterval(1.0f)
        .SetLoops(-1, fw::LoopType::Restart);
  }
  StartRoutine(Fill(duration));
}

void LoadingSplash::ShowBar(float amount) {
  if (fw::ui::Image* image = fill.Get()) image->SetFillAmount(amount);
  // Padded to two digits: 0.05 shows "05%", 0.25 shows "25%".
  if (fw::ui::Text* text = percent.Get()) text->SetText(fmt::format("{:02}%", static_cast<int>(std::lround(amount * 100.0f))));
  // With a width of 400, 0.25 puts the icon at -200 + 100 = -100. Its y is passed through
  // unchanged because the tween drives it.
  if (fw::ui::RectTransform* rt = icon.Get()) rt->SetLocalPosition({-m_barWidth / 2 + amount * m_barWidth, rt->localPosition().y});
}

fw::Routine LoadingSplash::Fill(float duration) {
  fw::ui::RectTransform* fillRect = fill.IsValid() ? fill->gameObject()->GetComponent<fw::ui::RectTransform>() : nullptr;
  // Without a rectangle the width is 0 and the icon stays at x = 0.
  m_barWidth = fillRect ? fillRect->rect().width() : 0.0f;
  // The fill itself ends just short of full (its last step is never written); the activation
  // fills the rest.
  for (float t = 0; t < duration && !m_barFull; t += engine().time().deltaTime) {
    // With a duration of 0 the loop body never runs, so there is no division by zero. At 10 s, 2.5
    // s in gives 0.25.
    ShowBar(t / duration);
    co_await fw::NextFrame();
  }
}

void LoadingSplash::SetQuality() { ChooseStartQuality(); }

void LoadingSplash::PrivacyPolicyOpen() {
  engine().time().timeScale = 0;
  if (fw::GameObject* p = LoadingPanel.Get()) p->SetActive(false);
  if (fw::GameObject* p = PrivacyPolicyPanel.Get()) p->SetActive(true);
}

void LoadingSplash::PrivacyPolicyClose() {
  // Sets the scale to 1 whatever it was before the panel opened.
  engine().time().timeScale = 1;
  if (fw::GameObject* p = LoadingPanel.Get()) p->SetActive(true);
  if (fw::GameObject* p = PrivacyPolicyPanel.Get()) p->SetActive(false);
}

void LoadingSplash::OpenURL(std::string Url) { fw::OpenUrl(Url); }
