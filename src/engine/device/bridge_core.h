#pragma once
// Inside of the Android bridge stand-in: the simulated Java objects and the class table. Only the
// bridge's own sources include this.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/android_bridge.h"
#include "engine/device/device_profile.h"
#include "engine/device/java_value.h"

namespace fw {
class SystemInfo;
}

namespace fw::detail {

/// One simulated Java object.
struct JavaInstance : std::enable_shared_from_this<JavaInstance> {
  explicit JavaInstance(std::string cls) : className(std::move(cls)) {}
  std::string className;
  std::map<std::string, JavaValue, std::less<>> fields;  ///< public Java fields (MemoryInfo's)
  std::map<std::string, std::vector<JavaValue>, std::less<>> recorded;  ///< view setters' last arguments
  std::map<std::string, JavaValue, std::less<>> state;   ///< what the stand-in keeps (an intent's action)
  std::vector<std::shared_ptr<JavaInstance>> children;   ///< views added with addView
};

using JavaArgs = std::vector<JavaValue>;
class BridgeCore;

struct MethodDef {
  std::vector<JavaType> params;
  JavaType returns = JavaType::Void;
  int minSdk = 1;
  /// self: the object (the new one for constructors); null for static methods.
  std::function<JavaValue(BridgeCore&, JavaInstance* self, JavaArgs& args)> fn;
};

struct FieldDef {
  JavaType type = JavaType::Int;
  std::function<JavaValue(BridgeCore&)> get;
};

struct ClassDef {
  int minSdk = 1;
  std::multimap<std::string, MethodDef, std::less<>> staticMethods;
  std::multimap<std::string, MethodDef, std::less<>> methods;
  std::map<std::string, FieldDef, std::less<>> staticFields;
  std::vector<MethodDef> constructors;
  std::map<std::string, JavaValue, std::less<>> fieldDefaults;
  /// Views and drawables: any void set*(...) is accepted and its arguments remembered.
  bool recordsSetters = false;
  /// Answers on the plain desktop too, with this machine's values (Build, GLES20).
  bool desktop = false;
};

class BridgeCore {
 public:
  explicit BridgeCore(SystemInfo& info);

  SystemInfo* info;  ///< null once the bridge system is gone
  std::map<std::string, ClassDef, std::less<>> classes;

  uint64_t Acquire(std::string what);
  void Release(uint64_t handle);
  std::map<uint64_t, std::string> live;

  std::vector<ToastRecord> toasts;
  std::vector<VibrationRecord> vibrations;
  std::vector<std::string> intents;
  bool sustainedPerformance = false;

  /// The one activity, runtime, activity manager... of the process.
  std::shared_ptr<JavaInstance> Singleton(const std::string& cls);

  // Every operation throws JavaException as Android would.
  const ClassDef& FindClass(std::string_view cls);
  std::shared_ptr<JavaInstance> New(std::string_view cls, JavaArgs args);
  JavaValue CallStatic(std::string_view cls, std::string_view method, JavaArgs args, JavaType returns);
  JavaValue GetStatic(std::string_view cls, std::string_view field, JavaType type);
  JavaValue Call(JavaInstance& self, std::string_view method, JavaArgs args, JavaType returns);
  JavaValue Get(JavaInstance& self, std::string_view field, JavaType type);
  void Set(JavaInstance& self, std::string_view field, JavaValue value);

  const DeviceProfile& profile() const;
  /// The phone's level, or AndroidBridge::kDesktopSdkLevel on the desktop.
  int sdk() const;
  bool android() const;

 private:
  /// Throws as a desktop without Android does, unless the class answers there.
  void CheckAvailable(std::string_view cls) const;
  void CheckFailure(std::string_view cls, std::string_view member) const;
  std::shared_ptr<JavaInstance> Instantiate(std::string_view cls, const ClassDef& def);
  uint64_t m_nextHandle = 1;
  std::map<std::string, std::shared_ptr<JavaInstance>, std::less<>> m_singletons;
};

/// Fills the class table with the Android classes the game uses (android_classes.cpp).
void RegisterAndroidClasses(BridgeCore& core);

}  // namespace fw::detail

namespace fw::detail {

/// What every Android call does where there is no Android (no device profile).
[[noreturn]] void ThrowNoAndroid();

}  // namespace fw::detail
