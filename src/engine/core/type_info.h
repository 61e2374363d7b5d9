#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/result.h"

namespace fw {

class Component;
class GameObject;
using Json = nlohmann::json;

/// What a field reader needs from the file being loaded: where it is (for error messages) and
/// how to resolve ids of objects and components declared in the same file.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  /// The object or component with this id in the file, or null.
  virtual Object* Resolve(std::string_view id) const = 0;
  /// "file.json: /objects/2/components/0/maxSpeed: " for error messages.
  virtual std::string Where() const = 0;
};

/// How one field type is read from JSON. Specialise it to make a type usable in Describe().
template <class T, class Enable = void>
struct FieldTraits;

namespace detail {
inline Status TypeError(const FieldContext& ctx, std::string_view expected, const Json& got) {
  return MakeError(fmt::format("{}expected {}, got {}", ctx.Where(), expected, got.dump()));
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
  static Status Read(const Json& j, bool& out, const FieldContext& ctx) {
    if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_integer()) out = j.get<int64_t>() != 0;
    else return detail::TypeError(ctx, "a boolean", j);
    return {};
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Status Read(const Json& j, T& out, const FieldContext& ctx) {
    if (!j.is_number_integer()) return detail::TypeError(ctx, "an integer", j);
    // Out-of-range values are errors, never wrapped: 300 is not a byte.
    bool fits = j.is_number_unsigned()
                    ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                    : std::in_range<T>(j.get<int64_t>());
    if (!fits)
      return MakeError(fmt::format("{}{} is out of range ({} to {})", ctx.Where(), j.dump(), std::numeric_limits<T>::min(),
                                   std::numeric_limits<T>::max()));
    out = j.is_number_unsigned() ? static_cast<T>(j.get<uint64_t>()) : static_cast<T>(j.get<int64_t>());
    return {};
  }
};

namespace detail {
// Whether V names an enumerator: the compiler spells a named value by its name
// ("fw::Space::World", "(anonymous namespace)::Kind::A") and any other value as a cast to the
// type followed by the number ("(fw::Space)7").
template <auto V>
constexpr bool IsNamedEnumValue() {
  std::string_view f = __PRETTY_FUNCTION__;
  size_t at = f.rfind("V = ");
  if (at == std::string_view::npos) return false;
  std::string_view value = f.substr(at + 4);
  size_t end = value.find_first_of("];");
  if (end != std::string_view::npos) value = value.substr(0, end);
  size_t paren = value.rfind(')');
  if (paren == std::string_view::npos) return true;
  std::string_view tail = value.substr(paren + 1);
  if (tail.empty()) return true;
  for (char ch : tail)
    if (!(ch == '-' || (ch >= '0' && ch <= '9'))) return true;
  return false;
}
inline constexpr int kEnumProbeMin = -128;
inline constexpr int kEnumProbeMax = 255;
template <class E, int... I>
constexpr std::array<bool, sizeof...(I)> NamedEnumTable(std::integer_sequence<int, I...>) {
  return {IsNamedEnumValue<static_cast<E>(I + kEnumProbeMin)>()...};
}
/// True if the value is one of E's enumerators (probed over kEnumProbeMin..kEnumProbeMax).
template <class E>
bool IsEnumValue(int64_t v) {
  static constexpr auto kTable =
      NamedEnumTable<E>(std::make_integer_sequence<int, kEnumProbeMax - kEnumProbeMin + 1>());
  return v >= kEnumProbeMin && v <= kEnumProbeMax && kTable[static_cast<size_t>(v - kEnumProbeMin)];
}
}  // namespace detail

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static Status Read(const Json& j, T& out, const FieldContext& ctx) {
    if (!j.is_number_integer()) return detail::TypeError(ctx, "an enum value (integer)", j);
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return MakeError(fmt::format("{}{} is not a valid value", ctx.Where(), j.dump()));
    int64_t v = j.get<int64_t>();
    // Scoped enums are probed for their enumerators. An unscoped enum without a fixed type
    // cannot even hold every probe value in a constant expression: only its type's range.
    using U = std::underlying_type_t<T>;
    if constexpr (!std::is_convertible_v<T, U>) {
      if (!detail::IsEnumValue<T>(v)) return MakeError(fmt::format("{}{} is not a valid value", ctx.Where(), v));
    } else if (!std::in_range<U>(v)) {
      return MakeError(fmt::format("{}{} is not a valid value", ctx.Where(), v));
    }
    out = static_cast<T>(v);
    return {};
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Status Read(const Json& j, T& out, const FieldContext& ctx) {
    if (!j.is_number()) return detail::TypeError(ctx, "a number", j);
    double v = j.get<double>();
    // 1e39 is a finite double but no float: it would turn into infinity.
    if (!std::isfinite(v) || std::abs(v) > static_cast<double>(std::numeric_limits<T>::max()))
      return MakeError(fmt::format("{}{} is out of range for a {}-bit number", ctx.Where(), j.dump(), sizeof(T) * 8));
    out = static_cast<T>(v);
    return {};
  }
};

template <>
struct FieldTraits<std::string> {
  static Status Read(const Json& j, std::string& out, const FieldContext& ctx) {
    if (!j.is_string()) return detail::TypeError(ctx, "a string", j);
    out = j.get<std::string>();
    return {};
  }
};

template <>
struct FieldTraits<Json> {
  static Status Read(const Json& j, Json& out, const FieldContext&) {
    out = j;
    return {};
  }
};

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
  static Status Read(const Json& j, glm::vec<N, float, glm::defaultp>& out, const FieldContext& ctx) {
    if (!j.is_array() || j.size() != N) return detail::TypeError(ctx, fmt::format("an array of {} numbers", N), j);
    for (int i = 0; i < N; ++i) {
      if (!j[i].is_number() || !std::isfinite(j[i].get<double>()))
        return detail::TypeError(ctx, fmt::format("an array of {} numbers", N), j);
      if (std::abs(j[i].get<double>()) > static_cast<double>(std::numeric_limits<float>::max()))
        return MakeError(fmt::format("{}{} is out of range for a 32-bit number", ctx.Where(), j[i].dump()));
      out[i] = j[i].get<float>();
    }
    return {};
  }
};

/// Rotations are written as Euler angles in degrees [x, y, z] or as a quaternion [x, y, z, w].
template <>
struct FieldTraits<glm::quat> {
  static Status Read(const Json& j, glm::quat& out, const FieldContext& ctx);
};

/// A reference to an object by its id in the same file; null or "" leaves it empty.
template <>
struct FieldTraits<Ref<GameObject>> {
  static Status Read(const Json& j, Ref<GameObject>& out, const FieldContext& ctx);
};

namespace detail {
Status ResolveComponent(const Json& j, const FieldContext& ctx, std::string_view typeName,
                        const std::function<Component*(Object*)>& pick, Component*& out);
}

/// A reference to a component: the id of the component itself, or of an object that has one.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static Status Read(const Json& j, Ref<T>& out, const FieldContext& ctx);
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static Status Read(const Json& j, std::vector<T>& out, const FieldContext& ctx) {
    if (!j.is_array()) return detail::TypeError(ctx, "an array", j);
    std::vector<T> items(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      Status s = FieldTraits<T>::Read(j[i], items[i], ctx);
      if (!s) return MakeError(fmt::format("{} (item {})", s.error(), i));
    }
    out = std::move(items);
    return {};
  }
};

/// Bounds a numeric field must keep; a value outside them fails the load with the file and
/// JSON path. Build with Above, AtLeast or Between.
struct FieldLimit {
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  bool lowExclusive = false;
  bool Holds(double v) const { return (lowExclusive ? v > low : v >= low) && v <= high; }
  std::string Describe() const {
    if (high == std::numeric_limits<double>::infinity())
      return fmt::format("{} {}", lowExclusive ? "greater than" : "at least", low);
    return fmt::format("between {} and {}", low, high);
  }
};
inline FieldLimit Above(double low) { return {low, std::numeric_limits<double>::infinity(), true}; }
inline FieldLimit AtLeast(double low) { return {low, std::numeric_limits<double>::infinity(), false}; }
inline FieldLimit Between(double low, double high) { return {low, high, false}; }

struct FieldInfo {
  std::string name;
  std::function<Status(Component&, const Json&, const FieldContext&)> read;
};

/// A method callable by name: delayed calls, scene event lists, tools.
struct MethodInfo {
  std::string name;
  bool takesArgument = false;
  std::function<Status(Component&, const Json& argument)> call;
};

/// A method that answers through a callback (a popup condition asks "is it due?" and is told
/// later). Bound from scene files by name like any other method.
using BoolCallback = std::function<void(bool)>;
struct CallbackMethodInfo {
  std::string name;
  std::function<void(Component&, BoolCallback)> call;
};

/// Everything the engine knows about a component type.
struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::map<std::string, MethodInfo, std::less<>> methods;
  std::map<std::string, CallbackMethodInfo, std::less<>> callbackMethods;
  int executionOrder = 0;
  /// Which of the per-frame callbacks the type overrides (bits of FrameCallback); the world's
  /// passes visit only the types that have one.
  uint8_t frameCallbacks = 0xff;

  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const MethodInfo* FindMethod(std::string_view n) const {
    auto it = methods.find(n);
    return it == methods.end() ? nullptr : &it->second;
  }
  const CallbackMethodInfo* FindCallbackMethod(std::string_view n) const {
    auto it = callbackMethods.find(n);
    return it == callbackMethods.end() ? nullptr : &it->second;
  }
};

/// All registered component types by name.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();
  bool Add(const TypeInfo* info);
  const TypeInfo* Find(std::string_view name) const;
  std::vector<const TypeInfo*> All() const;
  /// Changes a type's execution order at run time (before or between frames).
  void SetExecutionOrder(std::string_view name, int order);

 private:
  std::map<std::string, const TypeInfo*, std::less<>> m_types;
};

/// Handed to a component's static Describe() to declare fields, methods and execution order.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

  template <class F>
  TypeBuilder& Field(std::string name, F T::*member) {
    m_info.fields.push_back({std::move(name), [member](Component& c, const Json& j, const FieldContext& ctx) {
                               return FieldTraits<F>::Read(j, static_cast<T&>(c).*member, ctx);
                             }});
    return *this;
  }
  /// A numeric field with bounds (a road's width must be positive).
  template <class F>
    requires std::is_arithmetic_v<F>
  TypeBuilder& Field(std::string name, F T::*member, FieldLimit limit) {
    m_info.fields.push_back({std::move(name), [member, limit](Component& c, const Json& j, const FieldContext& ctx) -> Status {
                               F value{};
                               Status s = FieldTraits<F>::Read(j, value, ctx);
                               if (!s) return s;
                               if (!limit.Holds(static_cast<double>(value)))
                                 return MakeError(fmt::format("{}must be {}, got {}", ctx.Where(), limit.Describe(), j.dump()));
                               static_cast<T&>(c).*member = value;
                               return Status{};
                             }});
    return *this;
  }
  /// Fields declared by a base class's Describe.
  template <class B>
  TypeBuilder& Base() {
    TypeInfo tmp;
    TypeBuilder<B> b(tmp);
    B::Describe(b);
    for (auto& f : tmp.fields) m_info.fields.push_back(f);
    for (auto& [k, m] : tmp.methods) m_info.methods.emplace(k, m);
    for (auto& [k, m] : tmp.callbackMethods) m_info.callbackMethods.emplace(k, m);
    return *this;
  }
  TypeBuilder& Method(std::string name, void (T::*fn)()) {
    MethodInfo m{name, false, [fn](Component& c, const Json&) -> Status {
                   (static_cast<T&>(c).*fn)();
                   return {};
                 }};
    m_info.methods.emplace(std::move(name), std::move(m));
    return *this;
  }
  template <class A>
  TypeBuilder& Method(std::string name, void (T::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    MethodInfo m{name, true, [fn, name](Component& c, const Json& j) -> Status {
                   Arg value{};
                   struct Ctx : FieldContext {
                     std::string where;
                     Object* Resolve(std::string_view) const override { return nullptr; }
                     std::string Where() const override { return where; }
                   } ctx;
                   ctx.where = fmt::format("argument of {}: ", name);
                   Status s = FieldTraits<Arg>::Read(j, value, ctx);
                   if (!s) return s;
                   (static_cast<T&>(c).*fn)(value);
                   return {};
                 }};
    m_info.methods.emplace(std::move(name), std::move(m));
    return *this;
  }
  TypeBuilder& CallbackMethod(std::string name, void (T::*fn)(BoolCallback)) {
    CallbackMethodInfo m{name, [fn](Component& c, BoolCallback cb) { (static_cast<T&>(c).*fn)(std::move(cb)); }};
    m_info.callbackMethods.emplace(std::move(name), std::move(m));
    return *this;
  }
  TypeBuilder& ExecutionOrder(int order) {
    m_info.executionOrder = order;
    return *this;
  }

 private:
  TypeInfo& m_info;
};

template <class T>
concept Describable = requires(TypeBuilder<T>& b) { T::Describe(b); };

/// The per-frame passes of the world, as bits of TypeInfo::frameCallbacks.
enum FrameCallback : uint8_t { kFixedUpdateCallback = 1, kUpdateCallback = 2, kLateUpdateCallback = 4 };

namespace detail {
// &T::F names Component's own empty F unless T or a base between overrides it. A callback that
// cannot be named from here (private, overloaded) counts as overridden.
template <class T>
constexpr uint8_t FrameCallbacksOf() {
  using Empty = void (Component::*)();
  uint8_t bits = 0;
  if constexpr (requires { &T::FixedUpdate; }) {
    if (!std::is_same_v<decltype(&T::FixedUpdate), Empty>) bits |= kFixedUpdateCallback;
  } else {
    bits |= kFixedUpdateCallback;
  }
  if constexpr (requires { &T::Update; }) {
    if (!std::is_same_v<decltype(&T::Update), Empty>) bits |= kUpdateCallback;
  } else {
    bits |= kUpdateCallback;
  }
  if constexpr (requires { &T::LateUpdate; }) {
    if (!std::is_same_v<decltype(&T::LateUpdate), Empty>) bits |= kLateUpdateCallback;
  } else {
    bits |= kLateUpdateCallback;
  }
  return bits;
}
}  // namespace detail

template <class T>
TypeInfo BuildTypeInfo(std::string name) {
  TypeInfo info;
  info.name = std::move(name);
  info.frameCallbacks = detail::FrameCallbacksOf<T>();
  info.create = [] { return std::unique_ptr<Component>(new T()); };
  if constexpr (Describable<T>) {
    TypeBuilder<T> b(info);
    T::Describe(b);
  }
  return info;
}

}  // namespace fw

/// In a component's class body: declares its type information.
#define FW_COMPONENT(T)                          \
 public:                                         \
  static const ::fw::TypeInfo& StaticType();     \
  const ::fw::TypeInfo& Type() const override { return StaticType(); }

/// In the component's .cpp, inside its namespace: defines and registers its type information.
/// The registered name is the class name without namespace.
#define FW_REGISTER_COMPONENT(T)                                             \
  const ::fw::TypeInfo& T::StaticType() {                                    \
    static ::fw::TypeInfo info = ::fw::BuildTypeInfo<T>(#T);                 \
    return info;                                                             \
  }                                                                          \
  namespace {                                                                \
  [[maybe_unused]] const bool fw_registered_##T = ::fw::TypeRegistry::Instance().Add(&T::StaticType()); \
  }

#include "engine/core/type_info_refs.h"
