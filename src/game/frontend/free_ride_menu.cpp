#include "game/frontend/free_ride_menu.h"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/event_system.h"
#include "game/audio/audio_manager.h"

void FreeRideMenu::Describe(fw::TypeBuilder<FreeRideMenu>& t) {
  t.Field("pause", &FreeRideMenu::pause)
      .Field("gameplay", &FreeRideMenu::gameplay)
      .Method("Pause", &FreeRideMenu::Pause)
      .Method("Resume", &FreeRideMenu::Resume)
      .Method("Home", &FreeRideMenu::Home);
}
FW_REGISTER_COMPONENT(FreeRideMenu)

using Pemberlin::Essentials::Audio::AudioManager;

namespace {
void Show(const fw::Ref<fw::GameObject>& ref, bool active) {
  if (fw::GameObject* go = ref.Get()) go->SetActive(active);
}
void Click() {
  if (AudioManager* am = AudioManager::Manager.Get()) am->ButtonClick();
}
// The rig's loops hold still on the pause panel, as the race's pedalling does.
void HoldBicycleSounds(bool paused) {
  if (AudioManager* am = AudioManager::Manager.Get()) am->SetCycleSound(paused);
}
}  // namespace

void FreeRideMenu::Start() {
  Show(pause, false);
  Show(gameplay, true);
}

void FreeRideMenu::Update() {
  const fw::GameObject* panel = pause.Get();
  const bool paused = panel && panel->activeInHierarchy();
  // While riding, the arrow keys steer: left to move the keys' focus they would also walk a
  // frame over the switch and the pause button, and Return would press one.
  if (fw::ui::EventSystem* events = fw::ui::EventSystem::current()) events->navigationEnabled = paused;
  const fw::Input* input = engine().GetSystem<fw::Input>();
  if (!input) return;
  bool back = input->GetKeyDown(SDL_SCANCODE_ESCAPE), pauseKey = input->GetKeyDown(SDL_SCANCODE_P);
  for (const fw::GameController& pad : input->controllers()) {
    pauseKey = pauseKey || pad.GetButtonDown(SDL_CONTROLLER_BUTTON_START);
    back = back || (paused && pad.GetButtonDown(SDL_CONTROLLER_BUTTON_B));
  }
  if (!paused && (back || pauseKey)) Pause();
  else if (paused && (back || pauseKey)) Resume();
}

// Leaving the park while paused must not leave the menu frozen.
void FreeRideMenu::OnDestroy() { engine().time().timeScale = 1.0f; }

void FreeRideMenu::Pause() {
  Click();
  HoldBicycleSounds(true);
  engine().time().timeScale = 0.0f;
  Show(gameplay, false);
  Show(pause, true);
}

void FreeRideMenu::Resume() {
  Click();
  HoldBicycleSounds(false);
  engine().time().timeScale = 1.0f;
  Show(pause, false);
  Show(gameplay, true);
}

void FreeRideMenu::Home() {
  Click();
  engine().time().timeScale = 1.0f;
  engine().scenes().LoadScene("Game");
}
