#include "engine/device/describe_device.h"

#include <functional>

#include <fmt/format.h>

#include "engine/device/android_bridge.h"
#include "engine/device/java_class.h"
#include "engine/device/java_exception.h"
#include "engine/device/system_info.h"

namespace fw {
namespace {

// The MB figure is an integer division and drops the fraction: 1572864 gives "1572864 (1 MB)". The
// exact byte count stands beside it for that reason.
std::string Bytes(int64_t b) { return fmt::format("{} ({} MB)", b, b / kBytesPerMB); }

void Line(std::string& out, std::string_view key, std::string_view value) { out += fmt::format("{}: {}\n", key, value); }

// One bridge read; an exception is shown in place of the value.
void Ask(std::string& out, std::string_view key, const std::function<std::string()>& read) {
  // read() finishes before Line appends, so a throw leaves no half-written line behind. Only
  // JavaException is caught; other exceptions leave DescribeDevice.
  try {
    Line(out, key, read());
  } catch (const JavaException& e) {
    Line(out, key, fmt::format("<throws {}: {}>", e.javaClass(), e.message()));
  }
}

// Puts four spaces before each line and ends each with a newline. A final newline in the text adds
// no extra blank line, because pos then equals the size and the loop stops; "a\nb" and "a\nb\n"
// give the same result. Empty text gives an empty string.
std::string Indent(const std::string& text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out += "    " + text.substr(pos, end - pos) + "\n";
    pos = end + 1;
  }
  return out;
}

}  // namespace

std::string DescribeDevice(const SystemInfo& info, AndroidBridge& bridge) {
  std::string out;
  const DeviceProfile* profile = info.profile();
  Line(out, "device", profile ? fmt::format("{} ({})", profile->name, profile->file) : info.deviceName());
  Line(out, "platform", info.isAndroid() ? "Android" : "desktop");
  Line(out, "systemMemoryMB", std::to_string(info.systemMemoryMB()));
  Line(out, "graphicsMemoryMB", std::to_string(info.graphicsMemoryMB()));
  Line(out, "processorCount", std::to_string(info.processorCount()));
  Line(out, "processorType", info.processorType());
  Line(out, "processorFrequencyMHz", std::to_string(info.processorFrequencyMHz()));
  Line(out, "graphicsDeviceName", info.graphicsDeviceName());
  Line(out, "graphicsDeviceVendor", info.graphicsDeviceVendor());
  Line(out, "graphicsApi", info.graphicsApi());
  Line(out, "screen", fmt::format("{} x {} px", info.screenWidth(), info.screenHeight()));
  Line(out, "appVersion", info.appVersion());
  Line(out, "packageId", info.packageId());
  Line(out, "developmentBuild", info.isDevelopmentBuild() ? "true" : "false");
  Line(out, "internetReachability", ToString(info.internetReachability()));

  if (!bridge.available()) {
    try {
      JavaClass probe(bridge, AndroidBridge::kPlayerClass);
    } catch (const JavaException& e) {
      Line(out, "android", fmt::format("not available ({}: {})", e.javaClass(), e.message()));
    }
    // The few classes the desktop answers itself.
    Ask(out, "android.os.Build$VERSION.SDK_INT",
        [&] { return std::to_string(JavaClass(bridge, "android.os.Build$VERSION").GetStatic<int>("SDK_INT")); });
    Ask(out, "android.os.Build.HARDWARE", [&] { return JavaClass(bridge, "android.os.Build").GetStatic<std::string>("HARDWARE"); });
    Ask(out, "android.os.Build.BOARD", [&] { return JavaClass(bridge, "android.os.Build").GetStatic<std::string>("BOARD"); });
    Ask(out, "android.opengl.GLES20.glGetString(GL_RENDERER)", [&] {
      std::string r = JavaClass(bridge, "android.opengl.GLES20").CallStatic<std::string>("glGetString", 0x1F01);
      return r.empty() ? std::string("null") : r;
    });
    auto cpuinfo = info.ReadSystemFile("/proc/cpuinfo");
    Line(out, "/proc/cpuinfo", cpuinfo ? fmt::format("{} bytes from this machine", cpuinfo.value().size()) : cpuinfo.error());
    return out;
  }

  Ask(out, "android.os.Build$VERSION.SDK_INT",
      [&] { return std::to_string(JavaClass(bridge, "android.os.Build$VERSION").GetStatic<int>("SDK_INT")); });
  Ask(out, "android.os.Build$VERSION.RELEASE",
      [&] { return JavaClass(bridge, "android.os.Build$VERSION").GetStatic<std::string>("RELEASE"); });
  for (const char* field : {"MANUFACTURER", "MODEL", "HARDWARE", "BOARD"})
    Ask(out, fmt::format("android.os.Build.{}", field),
        [&] { return JavaClass(bridge, "android.os.Build").GetStatic<std::string>(field); });
  for (const char* name : {"GL_RENDERER", "GL_VENDOR", "GL_VERSION"})
    Ask(out, fmt::format("android.opengl.GLES20.glGetString({})", name), [&] {
      JavaClass gles(bridge, "android.opengl.GLES20");
      std::string s = gles.CallStatic<std::string>("glGetString", gles.GetStatic<int>(name));
      return s.empty() ? std::string("null") : s;
    });
  for (const char* method : {"maxMemory", "totalMemory", "freeMemory"})
    Ask(out, fmt::format("java.lang.Runtime.{}", method), [&] {
      JavaObject runtime = JavaClass(bridge, "java.lang.Runtime").CallStatic<JavaObject>("getRuntime");
      return Bytes(runtime.Call<int64_t>(method));
    });
  {
    // One memory record, filled once, as the memory watchdog samples it.
    std::optional<JavaObject> record;
    std::string failure;
    try {
      JavaObject activity = JavaClass(bridge, AndroidBridge::kPlayerClass).GetStatic<JavaObject>("currentActivity");
      JavaObject manager = activity.Call<JavaObject>("getSystemService", "activity");
      JavaObject memoryInfo = JavaObject::New(bridge, "android.app.ActivityManager$MemoryInfo");
      manager.Call("getMemoryInfo", memoryInfo);
      record = std::move(memoryInfo);
    } catch (const JavaException& e) {
      failure = fmt::format("<throws {}: {}>", e.javaClass(), e.message());
    }
    for (const char* field : {"totalMem", "availMem", "threshold"})
      Ask(out, fmt::format("ActivityManager$MemoryInfo.{}", field), [&] {
        if (!record) return failure;
        return Bytes(record->Get<int64_t>(field));
      });
    Ask(out, "ActivityManager$MemoryInfo.lowMemory", [&] {
      if (!record) return failure;
      return std::string(record->Get<bool>("lowMemory") ? "true" : "false");
    });
  }
  Ask(out, "vibrator", [&] {
    JavaObject activity = JavaClass(bridge, AndroidBridge::kPlayerClass).GetStatic<JavaObject>("currentActivity");
    JavaObject vibrator = activity.Call<JavaObject>("getSystemService", "vibrator");
    return std::string(vibrator && vibrator.Call<bool>("hasVibrator") ? "yes" : "none");
  });

  auto cpuinfo = info.ReadSystemFile("/proc/cpuinfo");
  if (cpuinfo) out += "/proc/cpuinfo:\n" + Indent(cpuinfo.value());
  else Line(out, "/proc/cpuinfo", "<cannot be read>");

  for (auto& [key, failure] : profile->android.failures)
    Line(out, "fails on purpose", fmt::format("{} -> {}", key, failure.exception));
  for (const DeviceChange& change : profile->script)
    Line(out, "script", fmt::format("at {} s: {}", change.at, change.Describe()));
  return out;
}

}  // namespace fw
