/*
 * Supplies the density rules with their two inputs, memory size and saved level, read from the
 * engine's device information and its preference store.
 */
#include "game/performance/device_memory.h"

#include "engine/core/engine.h"
#include "engine/device/system_info.h"
#include "engine/prefs/preference_store.h"
#include "game/race/pref_keys.h"

std::optional<int> DeviceMemoryMB(fw::Engine& engine) {
  const fw::SystemInfo* info = engine.GetSystem<fw::SystemInfo>();
  if (!info) return std::nullopt;
  return info->systemMemoryMB();
}

int SavedLevelNumber(fw::Engine& engine) { return engine.prefs().GetInt(PrefKeys::Level, PrefKeys::LevelDefault); }
