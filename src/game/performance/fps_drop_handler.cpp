/*
 * Runs an endless coroutine that samples the last frame's length and switches scenery and far clip
 * between a full and a reduced setting. Watch looks for a drop, then hands over to RecoveryWatch
 * and waits for it, so only one of them samples at a time. objectsDisabled tells which setting is
 * in force, and consecutiveGoodFPS counts the streak towards recovery.
 */
#include "game/performance/fps_drop_handler.h"

#include "engine/camera/camera_brain.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_info_refs.h"
#include "engine/render/camera.h"
#include "game/performance/round_half_even.h"

FW_REGISTER_COMPONENT(FPSDropHandler)

void FPSDropHandler::Describe(fw::TypeBuilder<FPSDropHandler>& t) {
  t.Field("targetObject", &FPSDropHandler::targetObject);
  t.Field("checkInterval", &FPSDropHandler::checkInterval, fw::AtLeast(0));
  t.Field("dropThreshold", &FPSDropHandler::dropThreshold);
  t.Field("improvementThreshold", &FPSDropHandler::improvementThreshold);
  t.Field("recoveryCheckInterval", &FPSDropHandler::recoveryCheckInterval, fw::AtLeast(0));
  t.Field("requiredGoodFPS", &FPSDropHandler::requiredGoodFPS);
  t.Field("mainCamera", &FPSDropHandler::mainCamera);
}

int FPSDropHandler::FramesPerSecond(float seconds) {
  // Written as a negation so that NaN is caught along with zero and negative lengths.
  if (!(seconds > 0)) return 0;
  // With the default threshold of 15, a frame of 0.064 s gives 15.6, rounds to 16 and passes,
  // while 0.065 s gives 15.4, rounds to 15 and counts as a drop.
  return RoundHalfEven(1.0 / static_cast<double>(seconds));
}

int FPSDropHandler::SampleFPS() const { return FramesPerSecond(time().unscaledDeltaTime); }

void FPSDropHandler::Start() {
  // A camera set in the scene wins; the main camera is only the fallback.
  if (!mainCamera.IsValid()) mainCamera = fw::Camera::main();
  StartRoutine(Watch());
  fw::Log::Debug("FPSDropHandler started - Continuous monitoring active");
}

fw::Routine FPSDropHandler::SkipLoadingFrames() {
  // A frame that carries a scene load (the switch, or the new scene's first Starts, where the
  // level spawns) would read as a collapse at every race start on a slow machine.
  while (time().frameIncludesSceneLoad()) co_await fw::NextFrame();
}

fw::Routine FPSDropHandler::Watch() {
  while (true) {
    co_await SkipLoadingFrames();
    int fps = SampleFPS();
    if (fps <= dropThreshold && !objectsDisabled) {
      fw::Log::Debug("[FPSDropHandler] {} fps: {} objects off, far clip {}", fps, targetObject.size(), kDropFarClip);
      SetTargetsActive(false);
      SetFarClip(kDropFarClip);
      consecutiveGoodFPS = 0;
      // Must be set before the await below, because RecoveryWatch loops only while this is true.
      objectsDisabled = true;
      co_await RecoveryWatch();
    } else {
      co_await fw::WaitForSeconds(checkInterval);
    }
  }
}

fw::Routine FPSDropHandler::RecoveryWatch() {
  while (objectsDisabled) {
    co_await SkipLoadingFrames();
    int fps = SampleFPS();
    // The good samples must be consecutive: with the defaults, 26, 24, 30, 28, 25 gives streaks of
    // 1, 0, 1, 2, 3 and recovers on the fifth. A rate between the two thresholds resets the streak
    // too, which keeps the scenery from flickering on and off.
    if (fps >= improvementThreshold) {
      ++consecutiveGoodFPS;
      if (consecutiveGoodFPS >= requiredGoodFPS) {
        fw::Log::Debug("[FPSDropHandler] {} good samples: objects back on, far clip {}", consecutiveGoodFPS, kRecoveredFarClip);
        SetTargetsActive(true);
        SetFarClip(kRecoveredFarClip);
        consecutiveGoodFPS = 0;
        objectsDisabled = false;
        co_return;
      }
    } else {
      consecutiveGoodFPS = 0;
    }
    co_await fw::WaitForSeconds(recoveryCheckInterval);
  }
}

void FPSDropHandler::SetTargetsActive(bool active) {
  // Entries whose object is unset or gone are skipped.
  for (const fw::Ref<fw::GameObject>& target : targetObject)
    if (fw::GameObject* go = target.Get()) go->SetActive(active);
}

void FPSDropHandler::SetFarClip(float distance) {
  fw::Camera* cam = mainCamera.Get();
  if (!cam) return;
  cam->farClipPlane = distance;
  // The brain hands the camera its virtual camera's lens every frame; the watchdog's distance
  // has to win over that.
  if (fw::CameraBrain* brain = cam->GetComponent<fw::CameraBrain>()) brain->farClipPlaneOverride = distance;
}
