#include "game/riding/cycle_loader.h"

#include "game/race/player_other_data.h"
#include "game/riding/forward_character_mover.h"

void CycleLoader::Describe(fw::TypeBuilder<CycleLoader>& t) {
  t.Field("forwardCharacterMover", &CycleLoader::forwardCharacterMover)
      .Field("player", &CycleLoader::player)
      .Field("cyclePrefix", &CycleLoader::cyclePrefix)
      .Method("LoadPlayer", &CycleLoader::LoadPlayer);
}
FW_REGISTER_COMPONENT(CycleLoader)

void CycleLoader::Awake() {}
void CycleLoader::OnDestroy() {}
void CycleLoader::LoadPlayer() {}
PlayerOtherData* CycleLoader::TryLoad(int) { return nullptr; }
