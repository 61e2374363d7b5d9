// A device profile file (--device-profile), loaded and, when it loads, run as the phone.
#include "engine/core/engine.h"
#include "engine/device/android_bridge.h"
#include "engine/device/describe_device.h"
#include "engine/device/device_setup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::string path = fuzz::WriteScratch("profile.json", data, size);
  auto profile = fw::DeviceProfile::Load(path);
  if (!profile) return 0;
  fw::Engine engine;
  fw::DeviceSystems device = fw::AddDeviceSystems(engine, std::move(profile).value());
  engine.RunFrames(3);
  (void)fw::DescribeDevice(*device.info, *device.bridge);
  return 0;
}
