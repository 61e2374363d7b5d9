/*
 * Settles who picks the quality level and brings up the objects that do it. ChooseStartQuality
 * applies a player's level at once or leaves the choice open; StartDeviceClassifier starts the
 * watchdog, then the classifier. Both starters return early when their static handle already holds
 * an instance, and a prefab that fails to load is logged, not fatal.
 */
#include "game/performance/start_quality.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/device/system_info.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "game/performance/blacklist_device_checker.h"
#include "game/performance/check_memory_state.h"
#include "game/performance/quality_killer.h"

void ChooseStartQuality() {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  if (info && info->requestedQualityLevel() >= 0) {
    fw::QualitySettings::SetQualityLevel(info->requestedQualityLevel());
    fw::Log::Debug("start: quality level {} as the player asked", fw::QualitySettings::GetQualityLevel());
    return;
  }
  fw::Log::Debug("start: the device classifier chooses the quality level");
}

CheckMemoryState* StartMemoryWatchdog(fw::Engine& engine) {
  if (CheckMemoryState* running = CheckMemoryState::Instance.Get()) return running;
  auto spawned = engine.scenes().loader().InstantiatePrefab(kMemoryWatchdogPrefab);
  if (!spawned) {
    fw::Log::Error("{}; no memory watchdog in this run: memory counts as OK", spawned.error());
    return nullptr;
  }
  CheckMemoryState* watchdog = spawned.value()->GetComponent<CheckMemoryState>();
  if (!watchdog) {
    fw::Log::Error("{}: no CheckMemoryState on its root; no memory watchdog in this run: memory counts as OK",
                   kMemoryWatchdogPrefab);
    // Without its component the spawned object is of no use, so it is removed, and the null
    // pointer below tells the caller.
    engine.world().Destroy(spawned.value());
  }
  return watchdog;
}

void StartDeviceClassifier(fw::Engine& engine) {
  // The result is ignored: without a watchdog the classifier still starts and reads the memory
  // state as OK.
  StartMemoryWatchdog(engine);
  if (QualityKiller::instance.IsValid()) return;
  auto spawned = engine.scenes().loader().InstantiatePrefab(kDeviceClassifierPrefab);
  if (spawned) return;
  fw::Log::Error("{}; the device classifier runs with its defaults and no materials", spawned.error());
  // Stands in for the prefab, so the keep flag and the checker are set by hand. The material list
  // stays empty, which makes the shader step return at once.
  fw::GameObject* go = engine.world().CreateObject("Quality Killer");
  go->dontDestroyOnLoad = true;
  auto* checker = go->AddComponent<BlacklistDeviceChecker>();
  go->AddComponent<QualityKiller>()->blacklistDevice = checker;
}
