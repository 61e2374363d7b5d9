#include "game/frontend/free_ride_menu.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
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
