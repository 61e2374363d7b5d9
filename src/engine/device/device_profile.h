#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/result.h"
#include "engine/device/network_reachability.h"

namespace fw {

/// The figures SystemInfo answers, read from this machine or from a device profile.
struct DeviceValues {
  int systemMemoryMB = 0;
  int graphicsMemoryMB = 0;
  int processorCount = 1;
  std::string processorType = "unknown";
  int processorFrequencyMHz = 0;
  std::string graphicsDeviceName = "unknown";
  std::string graphicsDeviceVendor = "unknown";
  /// Name of the graphics API in use: "Null" (no renderer yet), "OpenGLCore", "OpenGLES3", "Vulkan".
  std::string graphicsApi = "Null";
};

/// The Java VM's heap as java.lang.Runtime reports it. Bytes.
struct JavaHeap {
  int64_t maxBytes = 0;    ///< maxMemory(): the most the heap may grow to
  int64_t totalBytes = 0;  ///< totalMemory(): reserved right now
  int64_t freeBytes = 0;   ///< freeMemory(): unused within the reserved part
};

/// The activity manager's memory record (android.app.ActivityManager$MemoryInfo). Bytes.
struct AndroidMemoryInfo {
  int64_t totalMem = 0;
  int64_t availMem = 0;
  int64_t threshold = 0;  ///< availMem at or below which the system counts as low on memory
  bool lowMemory = false;
};

/// The part of a device that changes while the game runs: memory pressure and the network.
struct DeviceState {
  JavaHeap heap;
  int64_t totalMem = 0;
  int64_t availMem = 0;
  int64_t threshold = 0;
  /// Set: the lowMemory flag as stated. Unset: it follows availMem <= threshold, as on Android.
  std::optional<bool> lowMemory;
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;

  AndroidMemoryInfo MemoryInfo() const {
    return {totalMem, availMem, threshold, lowMemory.value_or(availMem <= threshold)};
  }
};

/// One scripted change of the device state. Unset fields keep their value.
struct DeviceChange {
  /// When it happens: seconds of unscaled (real, not time-scaled) time since the engine started,
  /// so a paused game still sees memory fall, as a phone would. Under the manual clock of tests
  /// and headless runs this advances by the frame step.
  double at = 0;
  std::optional<int64_t> availMem, totalMem, threshold;  ///< bytes
  std::optional<int64_t> heapMax, heapTotal, heapFree;   ///< bytes
  std::optional<bool> lowMemory;
  std::optional<NetworkReachability> reachability;

  void ApplyTo(DeviceState& state) const;
  /// "availMem 380 MB, lowMemory true" for log lines.
  std::string Describe() const;
};

/// The exception a profile makes a bridge member throw.
struct JavaFailure {
  std::string exception;  ///< Java class name, e.g. "java.lang.NoSuchFieldError"
  std::string message;
};

/// What the Android bridge answers on a profiled phone.
struct AndroidDeviceProfile {
  int sdkInt = 0;
  std::string release;
  std::string manufacturer;
  std::string model;
  std::string hardware;  ///< android.os.Build.HARDWARE
  std::string board;     ///< android.os.Build.BOARD
  /// GL_RENDERER from GLES20.glGetString; unset: the call yields null.
  std::optional<std::string> glRenderer;
  std::optional<std::string> glVersion;
  /// The text of /proc/cpuinfo; unset: reading the file fails.
  std::optional<std::string> cpuinfo;
  bool hasVibrator = true;
  /// Bridge members that throw, keyed "class.member", "class.*" or "class" (finding the class).
  std::map<std::string, JavaFailure, std::less<>> failures;
};

/// A phone the desktop build pretends to be (assets/devices/*.json): the values the game reads
/// through SystemInfo and the Android bridge, and how memory changes over the run.
///
/// File format (sizes in MB, fractions allowed; keys starting with "_" are comments):
///   name, note?, systemMemoryMB, graphicsMemoryMB, processorCount, processorType,
///   processorFrequencyMHz, graphicsDeviceName, graphicsDeviceVendor, graphicsApi,
///   screen {width, height, dpi?}, reachability? ("ReachableViaLocalAreaNetwork"),
///   android {sdkInt, release?, manufacturer?, model?, hardware, board,
///            glRenderer (string or null), glVersion?, cpuinfo (string, array of lines, or null),
///            heap {maxMB, totalMB, freeMB},
///            memoryInfo {totalMemMB? (= systemMemoryMB), availMemMB, thresholdMB, lowMemory?},
///            hasVibrator? (true),
///            fail? {"class.member": "exception class" | {"exception": ..., "message": ...}}},
///   script? [{at, availMemMB?, totalMemMB?, thresholdMB?, lowMemory?, heapMaxMB?, heapTotalMB?,
///             heapFreeMB?, reachability?}]
/// Unknown keys are errors, so that a misspelt script key cannot silently do nothing.
struct DeviceProfile {
  std::string file;  ///< where it was read from (for log lines)
  std::string name;
  std::string note;
  DeviceValues values;
  int screenWidth = 0;
  int screenHeight = 0;
  float screenDpi = 0;
  AndroidDeviceProfile android;
  DeviceState initial;
  std::vector<DeviceChange> script;  ///< in time order

  /// Errors name the file and the key path, e.g. "phone.json: android.heap.freeMB: expected a number".
  static Result<DeviceProfile> FromJson(const nlohmann::json& doc, const std::string& file);
  static Result<DeviceProfile> Load(const std::string& path);
};

constexpr int64_t kBytesPerMB = 1024 * 1024;

}  // namespace fw
