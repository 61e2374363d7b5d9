#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace fw {

namespace detail {
struct JavaInstance;
}

/// Code handed to Android to run later (java.lang.Runnable), e.g. for an activity's runOnUiThread.
struct JavaRunnable {
  std::function<void()> run;
};

/// Java types as the bridge matches signatures: a call only finds a method whose parameter and
/// return types are exactly those asked for, as with JNI (a long asked for as an int is a
/// NoSuchMethodError, not a conversion).
enum class JavaType { Void, Boolean, Int, Long, Float, Double, String, Object, Null };

/// Java spelling for messages: "void", "boolean", "int", "long", "float", "double", "String", "Object", "null".
const char* JavaTypeName(JavaType type);

/// One argument or result crossing the bridge. std::monostate is Java's null (and void).
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string,
                               std::shared_ptr<detail::JavaInstance>, JavaRunnable>;

/// The type of a value as an argument: Null for null, Object for objects and runnables.
JavaType JavaTypeOfValue(const JavaValue& value);

class JavaObject;

/// The Java type a C++ result type asks for: void, bool, 32-bit integers (int), 64-bit integers
/// (long), float, double, std::string (String), JavaObject (Object).
template <class T>
constexpr JavaType JavaTypeOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_void_v<U>) return JavaType::Void;
  else if constexpr (std::is_same_v<U, bool>) return JavaType::Boolean;
  else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) return JavaType::Int;
  else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) return JavaType::Long;
  else if constexpr (std::is_same_v<U, float>) return JavaType::Float;
  else if constexpr (std::is_same_v<U, double>) return JavaType::Double;
  else if constexpr (std::is_same_v<U, std::string>) return JavaType::String;
  else if constexpr (std::is_same_v<U, JavaObject>) return JavaType::Object;
  else static_assert(sizeof(U) == 0, "no Java type for this C++ type");
}

/// An argument as it crosses the bridge: ints of up to 32 bits are Java ints, 64-bit ones
/// (int64_t, long long, 20LL) Java longs, text a String, nullptr null.
template <class T>
JavaValue ToJava(const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) return value;
  else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) return static_cast<int32_t>(value);
  else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) return static_cast<int64_t>(value);
  else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) return value;
  else if constexpr (std::is_same_v<U, std::nullptr_t>) return std::monostate{};
  else if constexpr (std::is_same_v<U, std::string>) return value;
  else if constexpr (std::is_convertible_v<const U&, std::string_view>) return std::string(std::string_view(value));
  else if constexpr (std::is_same_v<U, JavaRunnable>) return value;
  else static_assert(sizeof(U) == 0, "no Java type for this C++ argument");
}

}  // namespace fw
