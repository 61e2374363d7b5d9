#include "game/performance/low_spec_companion_manager.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/type_info_refs.h"
#include "engine/core/world.h"
#include "game/performance/device_memory.h"

FW_REGISTER_COMPONENT(LowSpecCompanionManager)

void LowSpecCompanionManager::Describe(fw::TypeBuilder<LowSpecCompanionManager>& t) {
  t.Field("companions", &LowSpecCompanionManager::companions);
  t.Field("minimumRamMB", &LowSpecCompanionManager::minimumRamMB);
}

int LowSpecCompanionManager::DivisorFor(int memoryMB, int level) const {
  if (memoryMB > minimumRamMB) return 2;
  return level < 3 ? 3 : 2;
}

void LowSpecCompanionManager::Awake() {
  std::optional<int> memory = DeviceMemoryMB(engine());
  if (!memory) return;
  int divisor = DivisorFor(*memory, SavedLevelNumber(engine()));
  // Spectators are only drawn (no colliders): their draws come from the effects stream, so a
  // device's memory never shifts the draws the race itself makes from the same seed.
  fw::Random& random = engine().effectsRandom();
  int n = static_cast<int>(companions.size());
  for (int i = 0; i < n; ++i) std::swap(companions[i], companions[random.RangeInclusive(i, n - 1)]);
  size_t keep = static_cast<size_t>(n / divisor);
  for (size_t i = keep; i < companions.size(); ++i)
    if (fw::GameObject* go = companions[i].Get()) gameObject()->world().Destroy(go);
  companions.resize(keep);
  fw::Log::Debug("[LowSpecCompanions] {} MB: {} of {} companions kept", *memory, keep, n);
}
