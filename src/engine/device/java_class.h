#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/java_object.h"

namespace fw {

/// A handle to a Java class, for its static methods and fields:
///   fw::JavaClass version("android.os.Build$VERSION");
///   int sdk = version.GetStatic<int>("SDK_INT");
/// The constructor throws fw::JavaException when the class does not exist on the device (or
/// when there is no Android at all). Move-only; the handle is released on destruction or
/// Dispose(). Main thread only.
class JavaClass {
 public:
  /// Through the current engine's bridge.
  explicit JavaClass(std::string_view className);
  JavaClass(AndroidBridge& bridge, std::string_view className);
  JavaClass(JavaClass&& other) noexcept;
  JavaClass& operator=(JavaClass&& other) noexcept;
  JavaClass(const JavaClass&) = delete;
  JavaClass& operator=(const JavaClass&) = delete;
  ~JavaClass();

  const std::string& name() const { return m_name; }

  /// Calls a static method: CallStatic<JavaObject>("getRuntime").
  template <class T = void, class... A>
  T CallStatic(std::string_view method, const A&... args) {
    return JavaObject::Unwrap<T>(m_core, CallStaticRaw(method, {ToJava(args)...}, JavaTypeOf<T>()));
  }
  /// Reads a static field: GetStatic<std::string>("HARDWARE").
  template <class T>
  T GetStatic(std::string_view field) {
    return JavaObject::Unwrap<T>(m_core, GetStaticRaw(field, JavaTypeOf<T>()));
  }

  /// Releases the handle now; later calls throw java.lang.NullPointerException.
  void Dispose();

 private:
  JavaValue CallStaticRaw(std::string_view method, std::vector<JavaValue> args, JavaType returns);
  JavaValue GetStaticRaw(std::string_view field, JavaType type);
  void Open(AndroidBridge* bridge);

  std::string m_name;
  std::shared_ptr<detail::BridgeCore> m_core;
  uint64_t m_handle = 0;
};

}  // namespace fw
