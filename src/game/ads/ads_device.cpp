/*
 * Serves the ad start-up with system memory and a memory-based delay, where a set override wins
 * until std::nullopt clears it.
 */
#include "game/ads/ads_device.h"

#include "engine/device/system_info.h"

namespace {
std::optional<int> g_memoryOverride;
}

int AdsDevice::SystemMemoryMB() {
  if (g_memoryOverride) return *g_memoryOverride;
  if (fw::SystemInfo* info = fw::SystemInfo::Current()) return info->systemMemoryMB();
  return 4096;
}

void AdsDevice::SetSystemMemoryOverride(std::optional<int> megabytes) { g_memoryOverride = megabytes; }

// Bounds are inclusive: 2048 MB waits 4 seconds, 2049 MB waits 2.
float AdsDevice::StartupActionDelay(int memoryMB, float ownDelay) {
  if (memoryMB <= 1024) return 6.0f;
  if (memoryMB <= 2048) return 4.0f;
  if (memoryMB <= 3100) return 2.0f;
  if (memoryMB <= 4100) return 1.5f;
  return ownDelay;
}
