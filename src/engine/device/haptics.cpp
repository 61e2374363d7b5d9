/*
 * Plays a vibration as game controller rumble through SDL, or writes it to the log when that is
 * not possible. Vibrate limits the request, finds a controller, tries the rumble and then reports
 * the pulse to the recorder if one is set. The state is shared by the static methods and is
 * created on first use; SDL is started only when a vibration needs it, and Shutdown releases it.
 */
#include "engine/device/haptics.h"

#include <algorithm>

#include <SDL2/SDL.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fw {
namespace {

constexpr int64_t kMaxMilliseconds = 10000;

struct HapticsState {
  Haptics::Recorder recorder;
  // Remembers a failed start as well, so the warning appears once and not on each vibration, until
  // Shutdown clears it.
  bool sdlTried = false;
  bool sdlStarted = false;
  SDL_GameController* controller = nullptr;
};

HapticsState& State() {
  static HapticsState state;
  return state;
}

bool StartSdl(HapticsState& s) {
  if (s.sdlTried) return s.sdlStarted;
  s.sdlTried = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warning("Haptics: no game controller support ({}); vibrations go to the log", SDL_GetError());
    return false;
  }
  s.sdlStarted = true;
  return true;
}

SDL_GameController* FindController(HapticsState& s) {
  // The open controller is reused while attached. Once unplugged, its handle is closed and the
  // search below looks for another.
  if (s.controller && SDL_GameControllerGetAttached(s.controller)) return s.controller;
  if (s.controller) {
    SDL_GameControllerClose(s.controller);
    s.controller = nullptr;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // If opening fails, controller stays null and the loop tries the next device.
    if ((s.controller = SDL_GameControllerOpen(i))) {
      Log::Debug("Haptics: rumble on controller '{}'", SDL_GameControllerName(s.controller) ? SDL_GameControllerName(s.controller) : "?");
      break;
    }
  }
  return s.controller;
}

}  // namespace

void Haptics::Vibrate(int64_t milliseconds, int amplitude) {
  if (milliseconds <= 0) return;
  HapticPulse pulse;
  pulse.milliseconds = std::min(milliseconds, kMaxMilliseconds);
  // A negative amplitude means full strength; others are held to 1..255, so 0 becomes 1 and 300
  // becomes 255.
  pulse.amplitude = amplitude < 0 ? 255 : std::clamp(amplitude, 1, 255);

  HapticsState& s = State();
  Engine* engine = Engine::Current();
  bool headless = !engine || engine->settings().headless;
  // The order of the tests matters: a headless run, or one without an engine, does not start SDL.
  SDL_GameController* controller = !headless && StartSdl(s) ? FindController(s) : nullptr;
  if (controller) {
    // Scales 1..255 to SDL's 16-bit range: 128 gives 32896 and 255 gives 65535.
    auto strength = static_cast<Uint16>(pulse.amplitude * 0xFFFF / 255);
    if (SDL_GameControllerRumble(controller, strength, strength, static_cast<Uint32>(pulse.milliseconds)) == 0)
      pulse.output = HapticPulse::Output::Controller;
  }
  if (pulse.output == HapticPulse::Output::Log)
    Log::Debug("Vibrate {} ms (amplitude {})", pulse.milliseconds, pulse.amplitude);
  // Called last, so the recorder sees the limited values and the output used.
  if (s.recorder) s.recorder(pulse);
}

void Haptics::SetRecorder(Recorder recorder) { State().recorder = std::move(recorder); }

void Haptics::Shutdown() {
  HapticsState& s = State();
  // The controller is closed before its subsystem quits. Clearing both flags lets a later Vibrate
  // start SDL again; the recorder is kept.
  if (s.controller) SDL_GameControllerClose(s.controller);
  s.controller = nullptr;
  if (s.sdlStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s.sdlStarted = false;
  s.sdlTried = false;
}

}  // namespace fw
