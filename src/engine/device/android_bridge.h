#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"

namespace fw {

class SystemInfo;
namespace detail {
class BridgeCore;
}

/// A toast the game showed ("android.widget.Toast" ... "show").
struct ToastRecord {
  std::string text;  ///< the toast's text, or the text views of its custom view, joined by " "
  int duration = 0;  ///< Toast.LENGTH_SHORT (0) or LENGTH_LONG (1)
  bool customView = false;
};

/// A vibration the game asked the vibrator for.
struct VibrationRecord {
  int64_t milliseconds = 0;
  int amplitude = -1;  ///< -1: the device's default (legacy vibrate(long) or DEFAULT_AMPLITUDE)
};

/// Stand-in for the Java bridge of an Android build: game code reaches Android classes by name
/// through fw::JavaClass and fw::JavaObject, and this answers them.
///
/// On "Android" (SystemInfo runs a device profile) the classes the game uses answer from the
/// profile: android.os.Build / Build$VERSION, java.lang.Runtime, the player class's
/// currentActivity with getSystemService("activity" / "vibrator"), getWindow,
/// runOnUiThread, startActivity, getPackageName / getPackageManager, ActivityManager.getMemoryInfo
/// with ActivityManager$MemoryInfo, GLES20.glGetString, Toast, Intent, android.provider.Settings,
/// Vibrator and VibrationEffect, and the view classes a custom toast is built of. Members missing
/// on the phone's SDK level throw as on the phone (ClassNotFoundException, NoSuchMethodError), and
/// the profile's "fail" table makes any member throw on purpose.
///
/// On the plain desktop there is no Android: finding a class throws a JavaException of class
/// "java.lang.UnsupportedOperationException", except for the few whose answer the desktop has
/// too: android.os.Build (HARDWARE is the machine's architecture, BOARD its mainboard from DMI,
/// else "desktop"), Build$VERSION (SDK_INT kDesktopSdkLevel) and GLES20.glGetString (the GL
/// renderer's strings; null before a GL renderer has reported, and always headless). There is
/// no activity, so anything reached through currentActivity throws. Game code branches on
/// available() (or SystemInfo::isAndroid()) where a desktop path exists, and otherwise takes
/// the same fallback as for a failed call on a phone.
///
/// Calls without a desktop meaning (toasts, settings screens, vibration, sustained performance
/// mode) are logged and recorded here for tests and debug UI. Handles are counted: every live
/// JavaClass or non-null JavaObject holds one until destroyed or disposed. Main thread only.
class AndroidBridge final : public EngineSystem {
 public:
  /// The engine's Android player class; its static field "currentActivity" is the activity.
  static constexpr const char* kPlayerClass = "org.freewheel.engine.FreewheelPlayer";
  /// The Android level the desktop answers: a current one, so that no test of an old system
  /// takes a desktop for an old phone.
  static constexpr int kDesktopSdkLevel = 34;

  explicit AndroidBridge(SystemInfo& info);
  ~AndroidBridge() override;

  const char* name() const override { return "AndroidBridge"; }
  /// The current engine's bridge, or null if it has none.
  static AndroidBridge* Current();

  /// True when Android classes answer (a device profile is loaded).
  bool available() const;

  /// Handles held right now (JavaClass and non-null JavaObject instances).
  size_t liveHandles() const;
  /// What each live handle refers to, for a leak's log line or test failure.
  std::vector<std::string> LiveHandleDescriptions() const;

  const std::vector<ToastRecord>& toasts() const;
  std::optional<ToastRecord> lastToast() const;
  const std::vector<VibrationRecord>& vibrations() const;
  /// The actions of the intents started (e.g. "android.settings.WIFI_SETTINGS").
  const std::vector<std::string>& startedIntents() const;
  /// What the last setSustainedPerformanceMode asked for.
  bool sustainedPerformanceMode() const;

  /// For JavaClass / JavaObject.
  const std::shared_ptr<detail::BridgeCore>& core() const { return m_core; }

 private:
  std::shared_ptr<detail::BridgeCore> m_core;
};

}  // namespace fw
