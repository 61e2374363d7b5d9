#pragma once
// A small, valid phone for the device tests; each test changes the keys it is about.
#include <nlohmann/json.hpp>

#include "engine/device/device_profile.h"
#include "engine/device/device_setup.h"
#include "support/test_context.h"

namespace fw::testing {

inline nlohmann::json FixturePhone() {
  return nlohmann::json::parse(R"({
    "name": "fixture phone",
    "systemMemoryMB": 2048, "graphicsMemoryMB": 1024, "processorCount": 4,
    "processorType": "ARM64 FP ASIMD AES", "processorFrequencyMHz": 1800,
    "graphicsDeviceName": "Mali-G52 MC2", "graphicsDeviceVendor": "ARM", "graphicsApi": "OpenGLES3",
    "screen": {"width": 720, "height": 1600},
    "android": {
      "sdkInt": 29, "hardware": "mt6768", "board": "k69v1_64",
      "glRenderer": "Mali-G52 MC2", "cpuinfo": ["processor\t: 0", "CPU part\t: 0xd05"],
      "heap": {"maxMB": 256, "totalMB": 64, "freeMB": 16},
      "memoryInfo": {"availMemMB": 900, "thresholdMB": 200}
    }
  })");
}

inline DeviceProfile ProfileOf(const nlohmann::json& doc) {
  auto p = DeviceProfile::FromJson(doc, "fixture.json");
  if (!p) throw std::runtime_error(p.error());
  return std::move(p).value();
}

/// Adds SystemInfo and the bridge running as the given phone (or this machine).
inline DeviceSystems AddPhone(TestContext& ctx, const nlohmann::json& doc) {
  return AddDeviceSystems(ctx.engine(), ProfileOf(doc));
}

}  // namespace fw::testing
