#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine_system.h"
#include "engine/core/result.h"
#include "engine/device/device_profile.h"
#include "engine/device/network_reachability.h"

namespace fw {

class Engine;

struct SystemInfoSettings {
  std::string appVersion = FW_VERSION;
  /// The application's package identifier (the store page's "id").
  std::string packageId = "org.freewheel.bmx";
  /// The quality level the player asked for (--quality, the player's settings); -1 leaves the
  /// choice to the game, from the device.
  int requestedQualityLevel = -1;
};

/// What the renderer reports once its context exists.
struct GraphicsDeviceInfo {
  std::string name;
  std::string vendor;
  std::string apiName;  ///< "OpenGLCore", "OpenGLES3", "Vulkan"
  int memoryMB = 0;
};

/// The device the game runs on: memory, processor, graphics device, screen, version, network.
/// On the desktop the figures come from this machine (/proc, the renderer); with a device profile
/// the game runs as that phone ("Android"): every figure comes from the profile, and its memory
/// figures follow the profile's script over time. Reached from game code with
/// engine.GetSystem<fw::SystemInfo>() or SystemInfo::Current(). Main thread only.
class SystemInfo final : public EngineSystem {
 public:
  /// This machine.
  explicit SystemInfo(Engine& engine, SystemInfoSettings settings = {});
  /// The phone of a profile. Sets the engine's screen to the phone's.
  SystemInfo(Engine& engine, DeviceProfile profile, SystemInfoSettings settings = {});

  const char* name() const override { return "SystemInfo"; }
  void BeginFrame() override;

  /// The current engine's SystemInfo, or null if it has none.
  static SystemInfo* Current();

  /// True while running as a profiled Android phone.
  bool isAndroid() const { return m_profile.has_value(); }
  /// The profile, or null on the desktop.
  const DeviceProfile* profile() const { return m_profile ? &*m_profile : nullptr; }
  /// The profile's name, or "this machine".
  std::string deviceName() const;

  int systemMemoryMB() const { return m_values.systemMemoryMB; }
  int graphicsMemoryMB() const { return m_values.graphicsMemoryMB; }
  int processorCount() const { return m_values.processorCount; }
  const std::string& processorType() const { return m_values.processorType; }
  int processorFrequencyMHz() const { return m_values.processorFrequencyMHz; }
  const std::string& graphicsDeviceName() const { return m_values.graphicsDeviceName; }
  const std::string& graphicsDeviceVendor() const { return m_values.graphicsDeviceVendor; }
  /// "Null" until a renderer reports itself on the desktop.
  const std::string& graphicsApi() const { return m_values.graphicsApi; }
  const DeviceValues& values() const { return m_values; }

  /// Pixels, as engine.screen() holds them (the window, or the profile's phone).
  int screenWidth() const;
  int screenHeight() const;

  const std::string& appVersion() const { return m_settings.appVersion; }
  const std::string& packageId() const { return m_settings.packageId; }
  bool isDevelopmentBuild() const;

  /// Forced value (tests, --offline) > the profile's (scripted) value > this machine's default route.
  NetworkReachability internetReachability() const;
  /// Forces the reachability; nullopt goes back to the device's own.
  void SetReachabilityOverride(std::optional<NetworkReachability> reachability) { m_reachabilityOverride = reachability; }

  /// Called by the renderer once its context exists. Under a profile the phone's figures stay
  /// (the desktop GPU is not the phone's); the call is only remembered.
  void SetGraphicsDevice(const GraphicsDeviceInfo& info);
  /// What the renderer reported with SetGraphicsDevice, under a profile too; nullopt before.
  const std::optional<GraphicsDeviceInfo>& reportedGraphicsDevice() const { return m_reportedGraphics; }
  /// See SystemInfoSettings::requestedQualityLevel.
  int requestedQualityLevel() const { return m_settings.requestedQualityLevel; }

  /// The phone's memory and network now: the profile's values with every scripted change due by
  /// the current unscaled time applied. On the desktop only the reachability field means anything.
  const DeviceState& deviceState() const;
  /// Applies a change now, as if the script had it at this moment (tests, the console).
  void ApplyDeviceChange(const DeviceChange& change);

  /// Reads a system text file such as "/proc/cpuinfo". Under a profile the phone's text answers,
  /// and reading fails where the phone's would (cpuinfo null in the profile, or any other path).
  Result<std::string> ReadSystemFile(const std::string& path) const;

  /// This machine's figures from /proc (and /sys for the top processor frequency).
  static DeviceValues ProbeMachine();

  /// This machine's memory now, in the shape a phone reports it: totalMem / availMem from
  /// /proc/meminfo (MemTotal, MemAvailable); the "heap" is the process: maxBytes a budget of a
  /// quarter of the machine's RAM, clamped to 1..4 GB, totalBytes the resident size from
  /// /proc/self/statm, freeBytes 0 (so used = resident). Empty when /proc cannot be read.
  static std::optional<DeviceState> ProbeMachineMemory();
  /// The budget ProbeMachineMemory reports as the heap maximum for a machine of totalRamBytes.
  static int64_t DesktopHeapBudget(int64_t totalRamBytes);

 private:
  void ApplyDueChanges() const;
  void RefreshRoute() const;

  Engine& m_engine;
  SystemInfoSettings m_settings;
  std::optional<DeviceProfile> m_profile;
  DeviceValues m_values;
  std::optional<GraphicsDeviceInfo> m_reportedGraphics;
  std::optional<NetworkReachability> m_reachabilityOverride;
  // Advanced lazily by the const getters too, so a read between frames sees the change due.
  mutable DeviceState m_state;
  mutable size_t m_nextChange = 0;
  mutable double m_routeReadAt = -1;
  mutable bool m_routeWarned = false;
};

}  // namespace fw
