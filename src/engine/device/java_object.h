#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/java_value.h"

namespace fw {

class AndroidBridge;
namespace detail {
class BridgeCore;
}

/// A handle to a Java object: the result of a bridge call, or a new object made with
/// JavaObject("class.Name", args...). Move-only; the handle is released when the JavaObject is
/// destroyed or disposed, as Android's global references must be. A null JavaObject (a null
/// result) holds no handle, and any call on it throws java.lang.NullPointerException.
/// Every call may throw fw::JavaException. Main thread only.
class JavaObject {
 public:
  JavaObject() = default;
  /// new className(args...) through the current engine's bridge.
  template <class... A>
  explicit JavaObject(std::string_view className, const A&... args)
      : JavaObject(Construct(nullptr, className, {ToJava(args)...})) {}
  /// The same through a given bridge.
  template <class... A>
  static JavaObject New(AndroidBridge& bridge, std::string_view className, const A&... args) {
    return Construct(&bridge, className, {ToJava(args)...});
  }

  JavaObject(JavaObject&& other) noexcept;
  JavaObject& operator=(JavaObject&& other) noexcept;
  JavaObject(const JavaObject&) = delete;
  JavaObject& operator=(const JavaObject&) = delete;
  ~JavaObject();

  bool isNull() const { return !m_instance; }
  explicit operator bool() const { return !isNull(); }
  /// The object's Java class name; empty for null.
  std::string className() const;

  /// Calls an instance method: Call<int64_t>("maxMemory"), Call("show").
  template <class T = void, class... A>
  T Call(std::string_view method, const A&... args) {
    return Unwrap<T>(m_core, CallRaw(method, {ToJava(args)...}, JavaTypeOf<T>()));
  }
  /// Reads a public field: Get<int64_t>("availMem").
  template <class T>
  T Get(std::string_view field) {
    return Unwrap<T>(m_core, GetRaw(field, JavaTypeOf<T>()));
  }
  template <class T>
  void Set(std::string_view field, const T& value) {
    SetRaw(field, ToJava(value));
  }

  /// Releases the handle now; the object reads as null afterwards.
  void Dispose();

  /// Converts a bridge result to what the caller asked for (the type was checked already).
  template <class T>
  static T Unwrap(const std::shared_ptr<detail::BridgeCore>& core, JavaValue value);

 private:
  friend JavaValue ToJava(const JavaObject& object);
  JavaObject(std::shared_ptr<detail::BridgeCore> core, std::shared_ptr<detail::JavaInstance> instance);
  static JavaObject Construct(AndroidBridge* bridge, std::string_view className, std::vector<JavaValue> args);
  static JavaObject Adopt(const std::shared_ptr<detail::BridgeCore>& core, JavaValue value);
  JavaValue CallRaw(std::string_view method, std::vector<JavaValue> args, JavaType returns);
  JavaValue GetRaw(std::string_view field, JavaType type);
  void SetRaw(std::string_view field, JavaValue value);

  std::shared_ptr<detail::BridgeCore> m_core;
  std::shared_ptr<detail::JavaInstance> m_instance;
  uint64_t m_handle = 0;
};

/// A JavaObject passed as an argument: the object itself (null for a null JavaObject).
JavaValue ToJava(const JavaObject& object);

template <class T>
T JavaObject::Unwrap(const std::shared_ptr<detail::BridgeCore>& core, JavaValue value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_void_v<U>) {
    (void)core;
    (void)value;
  } else if constexpr (std::is_same_v<U, JavaObject>) {
    return Adopt(core, std::move(value));
  } else if constexpr (std::is_same_v<U, std::string>) {
    // A null String reads as empty text.
    if (auto* s = std::get_if<std::string>(&value)) return std::move(*s);
    return {};
  } else if constexpr (std::is_same_v<U, bool>) {
    return std::get<bool>(value);
  } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
    return static_cast<U>(std::get<int32_t>(value));
  } else if constexpr (std::is_integral_v<U>) {
    return static_cast<U>(std::get<int64_t>(value));
  } else if constexpr (std::is_same_v<U, float>) {
    return std::get<float>(value);
  } else {
    static_assert(std::is_same_v<U, double>, "no Java type for this C++ result");
    return std::get<double>(value);
  }
}

}  // namespace fw
