#include "game/race/boosters_manager.h"

void BoostersManager::Describe(fw::TypeBuilder<BoostersManager>& t) {
  t.Field("sprintBoosterBtn", &BoostersManager::sprintBoosterBtn)
      .Field("sprintBoosterLineVfx", &BoostersManager::sprintBoosterLineVfx)
      .Method("SprintBooster", &BoostersManager::SprintBooster)
      .Method("DeActivateBooster", &BoostersManager::DeActivateBooster);
}
FW_REGISTER_COMPONENT(BoostersManager)

void BoostersManager::SprintBooster() {}
void BoostersManager::DeActivateBooster() {}
void BoostersManager::GrantBooster() {}
