/*
 * Spawns the saved bicycle and hands it to the mover. Awake resolves the mover and then calls
 * LoadPlayer, which reads the saved numbers and has TryLoad instantiate and check a prefab. The
 * accepted bicycle gets its skin, hand and a zeroed local pose, and its wheel and handle
 * references are copied into the mover.
 */
#include "game/riding/cycle_loader.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "game/race/player_other_data.h"
#include "game/race/pref_keys.h"
#include "game/riding/forward_character_mover.h"
#include "game/riding/player_config.h"

void CycleLoader::Describe(fw::TypeBuilder<CycleLoader>& t) {
  t.Field("forwardCharacterMover", &CycleLoader::forwardCharacterMover)
      .Field("player", &CycleLoader::player)
      .Field("cyclePrefix", &CycleLoader::cyclePrefix)
      .Method("LoadPlayer", &CycleLoader::LoadPlayer);
}
FW_REGISTER_COMPONENT(CycleLoader)

void CycleLoader::Awake() {
  // The first loader to wake keeps the slot; a later one does not take it over.
  if (!instance) instance = this;
  if (!forwardCharacterMover) forwardCharacterMover = gameObject()->GetComponent<Dunmere::ForwardCharacterMover>();
  // Loaded before any Start, so that the race controller finds the rider on its first frame.
  if (!player) LoadPlayer();
}

void CycleLoader::OnDestroy() {
  // Only the loader holding the slot clears it, so destroying another one leaves the first
  // reachable.
  if (instance.Get() == this) instance = nullptr;
}

PlayerOtherData* CycleLoader::TryLoad(int number) {
  std::string path = fmt::format("{}{}", cyclePrefix, number);
  Dunmere::ForwardCharacterMover* mover = forwardCharacterMover.Get();
  fw::GameObject* parentObject = mover ? mover->CycleParent.Get() : nullptr;
  fw::Transform* parent = parentObject ? &parentObject->transform() : nullptr;
  auto spawned = engine().scenes().loader().InstantiatePrefab(path, parent);
  if (!spawned) {
    fw::Log::Error("bicycle {}: {}", path, spawned.error());
    return nullptr;
  }
  fw::GameObject* root = spawned.value();
  PlayerOtherData* data = root->GetComponent<PlayerOtherData>();
  std::string problem;
  // Both components are required here because LoadPlayer uses the PlayerConfig without checking it
  // again.
  if (!root->GetComponent<PlayerConfig>()) problem = "its root has no PlayerConfig";
  else if (!data) problem = "its root has no PlayerOtherData";
  if (problem.empty()) return data;
  fw::Log::Error("bicycle {}: {}; the bicycle is not used", path, problem);
  root->SetActive(false);
  engine().world().Destroy(root);
  return nullptr;
}

void CycleLoader::LoadPlayer() {
  if (PlayerOtherData* old = player.Get()) {
    old->gameObject()->SetActive(false);
    engine().world().Destroy(old->gameObject());
  }
  // Cleared before loading, so that if both attempts fail the field is null instead of naming the
  // old bicycle.
  player = nullptr;
  fw::PreferenceStore& prefs = engine().prefs();
  int cycle = prefs.GetInt(PrefKeys::SelectedCycle, PrefKeys::SelectionDefault);
  PlayerOtherData* bike = TryLoad(cycle);
  m_loadedCycle = bike ? cycle : 0;
  // When bicycle 1 itself has just failed, there is nothing else to fall back to, so it is not
  // tried twice.
  if (!bike && cycle != 1) {
    // The saved choice stays: a later build may bring the bicycle back.
    fw::Log::Warning("bicycle {} could not be loaded; riding bicycle 1 instead", cycle);
    bike = TryLoad(1);
    m_loadedCycle = bike ? 1 : 0;
  }
  if (!bike) {
    fw::Log::Error("no bicycle could be loaded");
    return;
  }
  player = bike;
  // Saved choices count from 1 and are passed on counting from 0: a saved 3 becomes 2.
  bike->EnableBiker(prefs.GetInt(PrefKeys::SelectedSkin, PrefKeys::SelectionDefault) - 1);
  bike->EnableHand(prefs.GetInt(PrefKeys::SelectedHand, PrefKeys::SelectionDefault) - 1);
  fw::Transform& t = bike->transform();
  // Puts the bicycle exactly on its parent, whatever offset the prefab's root was saved with.
  t.SetLocalPosition(glm::vec3(0));
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  if (Dunmere::ForwardCharacterMover* mover = forwardCharacterMover.Get()) {
    PlayerConfig* config = bike->gameObject()->GetComponent<PlayerConfig>();
    mover->frontWheel = config->frontWheel;
    mover->handlePivot = config->handlePivot;
  }
}
