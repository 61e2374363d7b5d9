/*
 * Hides the tail of the tree and prop lists according to device memory and saved level. Start
 * reads both inputs, SharesFor turns them into percentages, ShownCount makes each a count, and
 * ShowFirst applies it. List order therefore decides what stays visible.
 */
#include "game/performance/low_spec_environment_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_info_refs.h"
#include "game/performance/device_memory.h"

FW_REGISTER_COMPONENT(LowSpecEnvironmentManager)

namespace {

// Sets both sides of the cut, so an entry inside the count is switched on even if it was inactive
// before.
void ShowFirst(std::vector<fw::Ref<fw::GameObject>>& list, int shown) {
  for (size_t i = 0; i < list.size(); ++i)
    if (fw::GameObject* go = list[i].Get()) go->SetActive(static_cast<int>(i) < shown);
}

}  // namespace

void LowSpecEnvironmentManager::Describe(fw::TypeBuilder<LowSpecEnvironmentManager>& t) {
  t.Field("_minimumRamRequired", &LowSpecEnvironmentManager::_minimumRamRequired);
  t.Field("Trees", &LowSpecEnvironmentManager::Trees);
  t.Field("Props", &LowSpecEnvironmentManager::Props);
}

int LowSpecEnvironmentManager::ShownCount(int n, int percent) {
  if (n <= 0 || percent <= 0) return 0;
  // Widened before multiplying, so a large n cannot overflow int.
  long long scaled = static_cast<long long>(n) * percent;
  long long k = scaled / 100, rest = scaled % 100;
  // 14 entries at 25 % scale to 350: k is 3 with rest 50, and 3 is odd, so 4 are shown.
  if (rest > 50 || (rest == 50 && k % 2 == 1)) ++k;
  return static_cast<int>(k);
}

LowSpecEnvironmentManager::Shares LowSpecEnvironmentManager::SharesFor(int memoryMB, int level) const {
  // Exactly the required amount still counts as low: 3072 MB at level 2 gives 10 and 25.
  if (memoryMB > _minimumRamRequired) return {100, 100};
  if (level < 3) return {10, 25};
  return {25, 50};
}

void LowSpecEnvironmentManager::Start() {
  std::optional<int> memory = DeviceMemoryMB(engine());
  if (!memory) return;
  int level = SavedLevelNumber(engine());
  Shares shares = SharesFor(*memory, level);
  int trees = ShownCount(static_cast<int>(Trees.size()), shares.trees);
  int props = ShownCount(static_cast<int>(Props.size()), shares.props);
  ShowFirst(Trees, trees);
  ShowFirst(Props, props);
  if (shares.trees < 100 || shares.props < 100)
    fw::Log::Debug("[LowSpecEnvironment] {} MB at level {}: {} of {} trees and {} of {} props shown", *memory, level,
                   trees, Trees.size(), props, Props.size());
}
