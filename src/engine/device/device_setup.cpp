/*
 * Chooses between a profiled phone and the real machine, then adds the two device systems to the
 * engine. The options overload resolves and loads the profile, passes it to the other overload,
 * and applies the offline override last.
 */
#include "engine/device/device_setup.h"

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/android_bridge.h"

namespace fw {

std::string ResolveDeviceProfilePath(std::string_view arg, const std::string& assetsDir) {
  namespace fs = std::filesystem;
  fs::path given(arg);
  std::error_code ec;
  // The error_code form of exists reports trouble as false instead of throwing, so an unreadable
  // path just moves on to the next candidate.
  if (fs::exists(given, ec)) return given.string();
  fs::path inAssets = fs::path(assetsDir) / "devices" / given;
  // Only a name without an extension gets ".json": "phone_3gb" becomes "phone_3gb.json", but
  // "phone.v2" stays as it is.
  if (!inAssets.has_extension()) inAssets += ".json";
  if (fs::exists(inAssets, ec)) return inAssets.string();
  // Nothing was found, so the argument is returned unchanged and the load error names what the
  // user typed.
  return given.string();
}

DeviceSystems AddDeviceSystems(Engine& engine, std::optional<DeviceProfile> profile, SystemInfoSettings settings) {
  DeviceSystems out;
  if (profile)
    out.info = engine.AddSystem(std::make_unique<SystemInfo>(engine, std::move(*profile), std::move(settings)));
  else
    out.info = engine.AddSystem(std::make_unique<SystemInfo>(engine, std::move(settings)));
  // Must come after SystemInfo, because the bridge is built from a reference to it. The pointers
  // in out do not own the systems.
  out.bridge = engine.AddSystem(std::make_unique<AndroidBridge>(*out.info));
  return out;
}

DeviceSystems AddDeviceSystems(Engine& engine, const DeviceOptions& options) {
  std::optional<DeviceProfile> profile;
  if (!options.profile.empty()) {
    std::string path = ResolveDeviceProfilePath(options.profile, engine.settings().assetsDir);
    auto loaded = DeviceProfile::Load(path);
    if (loaded)
      profile = std::move(loaded).value();
    else
      Log::Error("{}; running as this machine instead", loaded.error());
  }
  DeviceSystems out = AddDeviceSystems(engine, std::move(profile), options.info);
  if (options.offline) {
    out.info->SetReachabilityOverride(NetworkReachability::NotReachable);
    Log::Debug("device: offline (--offline): the internet counts as not reachable");
  }
  return out;
}

}  // namespace fw
