#pragma once
#include <optional>

/// The device figures the ad start-up reads, with an override for tests.
class AdsDevice {
 public:
  /// System memory in megabytes: the override, else the device's, else 4096.
  static int SystemMemoryMB();
  static void SetSystemMemoryOverride(std::optional<int> megabytes);
  /// The startup wait of the ad networks' start-up actions for this much memory.
  static float StartupActionDelay(int memoryMB, float ownDelay);
};
