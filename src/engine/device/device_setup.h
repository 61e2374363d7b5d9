#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/device_profile.h"
#include "engine/device/system_info.h"

namespace fw {

class Engine;
class AndroidBridge;

struct DeviceOptions {
  /// --device-profile: a profile file, or a name under <assets>/devices/ ("phone_3gb").
  /// Empty: this machine.
  std::string profile;
  /// --offline: the internet counts as not reachable whatever the device says.
  bool offline = false;
  SystemInfoSettings info;
};

struct DeviceSystems {
  SystemInfo* info = nullptr;
  AndroidBridge* bridge = nullptr;
};

/// Adds SystemInfo and then AndroidBridge to the engine (add them before systems that read the
/// device at start-up). A profile that cannot be read logs an error naming the file and the
/// key, and the game runs as this machine.
DeviceSystems AddDeviceSystems(Engine& engine, const DeviceOptions& options);
/// The same with a profile already in hand (tests build them in code); nullopt: this machine.
DeviceSystems AddDeviceSystems(Engine& engine, std::optional<DeviceProfile> profile, SystemInfoSettings settings = {});

/// The file a --device-profile argument means: the path as given if it exists, else
/// <assetsDir>/devices/<arg>, with ".json" added when the name has no extension.
std::string ResolveDeviceProfilePath(std::string_view arg, const std::string& assetsDir);

}  // namespace fw
