/*
 * Answers Java-style calls on Android classes from tables of C++ functions. A member access first
 * checks that the class may be used on the current device and that no failure is configured for
 * it, then looks the member up by name and exact type; a refused access throws a JavaException.
 * AndroidBridge and the outstanding handles share one BridgeCore, which holds the tables, the live
 * handles and the recorded toasts, vibrations and intents. When the bridge goes it clears info, so
 * later calls on that core are refused.
 */
#include "engine/device/android_bridge.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/bridge_core.h"
#include "engine/device/java_exception.h"
#include "engine/device/system_info.h"

namespace fw {
namespace detail {
namespace {

// Numbers are not widened: an int argument does not fit a long parameter. The rule runs one way,
// so a String argument fits an Object parameter but an Object argument does not fit a String one.
bool ArgMatches(JavaType param, const JavaValue& arg) {
  JavaType a = JavaTypeOfValue(arg);
  if (a == param) return true;
  // null fits any reference type, and a String is an Object (a CharSequence parameter).
  if (param == JavaType::Object) return a == JavaType::Null || a == JavaType::String;
  if (param == JavaType::String) return a == JavaType::Null;
  return false;
}

bool ArgsMatch(const MethodDef& m, const JavaArgs& args) {
  if (m.params.size() != args.size()) return false;
  for (size_t i = 0; i < args.size(); ++i)
    if (!ArgMatches(m.params[i], args[i])) return false;
  return true;
}

std::string Signature(std::string_view name, const std::vector<JavaType>& params, JavaType returns) {
  std::string out(name);
  out += '(';
  for (size_t i = 0; i < params.size(); ++i) out += (i ? ", " : "") + std::string(JavaTypeName(params[i]));
  out += ") -> ";
  out += JavaTypeName(returns);
  return out;
}

std::vector<JavaType> TypesOf(const JavaArgs& args) {
  std::vector<JavaType> t;
  for (auto& a : args) t.push_back(JavaTypeOfValue(a));
  return t;
}

// The return type must match exactly too. Equal keys in a multimap keep their insertion order, so
// when a null argument fits both a String and an Object overload, the one registered first wins.
// The reference points into the table.
const MethodDef& FindMethod(const std::multimap<std::string, MethodDef, std::less<>>& table, std::string_view cls,
                            std::string_view method, const JavaArgs& args, JavaType returns, int sdk) {
  auto [begin, end] = table.equal_range(method);
  std::vector<std::string> candidates;
  for (auto it = begin; it != end; ++it) {
    // Overloads above the device's API level are passed over and left out of the error's list too:
    // minSdk 26 is skipped at level 25 and considered at 26.
    if (sdk < it->second.minSdk) continue;
    if (it->second.returns == returns && ArgsMatch(it->second, args)) return it->second;
    candidates.push_back(Signature(method, it->second.params, it->second.returns));
  }
  std::string asked = Signature(method, TypesOf(args), returns);
  if (candidates.empty())
    throw JavaException("java.lang.NoSuchMethodError", fmt::format("no method {} in class {}", asked, cls));
  throw JavaException("java.lang.NoSuchMethodError",
                      fmt::format("no method {} in class {} (it has {})", asked, cls, fmt::join(candidates, ", ")));
}

}  // namespace

void ThrowNoAndroid() {
  throw JavaException("java.lang.UnsupportedOperationException",
                      "no Android here: Android classes answer only when running as a phone (--device-profile)");
}

BridgeCore::BridgeCore(SystemInfo& systemInfo) : info(&systemInfo) { RegisterAndroidClasses(*this); }

uint64_t BridgeCore::Acquire(std::string what) {
  uint64_t id = m_nextHandle++;
  live.emplace(id, std::move(what));
  return id;
}

void BridgeCore::Release(uint64_t handle) {
  // Erased outside the assert, so that the removal does not hang on how the macro treats its
  // argument.
  size_t erased = live.erase(handle);
  FW_ASSERT(erased == 1, "a Java handle was released twice");
}

const DeviceProfile& BridgeCore::profile() const {
  if (!android()) ThrowNoAndroid();
  return *info->profile();
}

bool BridgeCore::android() const { return info && info->isAndroid(); }

int BridgeCore::sdk() const { return android() ? profile().android.sdkInt : AndroidBridge::kDesktopSdkLevel; }

// On a phone any name passes, even an unknown one; finding the class is left to the caller. On
// desktop just the classes marked desktop pass, and with info cleared none do.
void BridgeCore::CheckAvailable(std::string_view cls) const {
  if (android()) return;
  if (info)
    if (auto it = classes.find(cls); it != classes.end() && it->second.desktop) return;
  ThrowNoAndroid();
}

// Failures apply only on a phone. One keyed by the bare class name is raised only for an empty
// member, which FindClass passes. For a member, the key Class.member is tried before Class.*, so a
// specific failure wins over the wildcard.
void BridgeCore::CheckFailure(std::string_view cls, std::string_view member) const {
  if (!android()) return;
  const auto& failures = info->profile()->android.failures;
  if (failures.empty()) return;
  auto raise = [&](const std::string& key) {
    if (auto it = failures.find(key); it != failures.end()) throw JavaException(it->second.exception, it->second.message);
  };
  if (member.empty()) {
    raise(std::string(cls));
    return;
  }
  raise(fmt::format("{}.{}", cls, member));
  raise(fmt::format("{}.*", cls));
}

// An unknown name gives ClassNotFoundException on a phone but UnsupportedOperationException on
// desktop, as CheckAvailable comes first. A configured failure comes last, so it cannot hide that
// the class is absent at this level.
const ClassDef& BridgeCore::FindClass(std::string_view cls) {
  CheckAvailable(cls);
  auto it = classes.find(cls);
  if (it == classes.end() || sdk() < it->second.minSdk)
    throw JavaException("java.lang.ClassNotFoundException", std::string(cls));
  CheckFailure(cls, "");
  return it->second;
}

std::shared_ptr<JavaInstance> BridgeCore::Instantiate(std::string_view cls, const ClassDef& def) {
  auto instance = std::make_shared<JavaInstance>(std::string(cls));
  for (auto& [name, value] : def.fieldDefaults) instance->fields.emplace(name, value);
  return instance;
}

// Made on first use and then kept by the core, so every caller gets the same instance and its
// state. It takes the class straight from the table, with no availability, level or failure checks
// and no constructor.
std::shared_ptr<JavaInstance> BridgeCore::Singleton(const std::string& cls) {
  if (auto it = m_singletons.find(cls); it != m_singletons.end()) return it->second;
  auto def = classes.find(cls);
  FW_ASSERT(def != classes.end(), "a bridge singleton of a class missing from the table");
  auto instance = Instantiate(cls, def->second);
  m_singletons.emplace(cls, instance);
  return instance;
}

std::shared_ptr<JavaInstance> BridgeCore::New(std::string_view cls, JavaArgs args) {
  const ClassDef& def = FindClass(cls);
  CheckFailure(cls, "<init>");
  for (const MethodDef& ctor : def.constructors) {
    if (sdk() < ctor.minSdk || !ArgsMatch(ctor, args)) continue;
    auto instance = Instantiate(cls, def);
    // A constructor entry may have no function; the instance then keeps its default fields.
    if (ctor.fn) ctor.fn(*this, instance.get(), args);
    return instance;
  }
  throw JavaException("java.lang.NoSuchMethodError",
                      fmt::format("no constructor {} in class {}", Signature("<init>", TypesOf(args), JavaType::Void), cls));
}

JavaValue BridgeCore::CallStatic(std::string_view cls, std::string_view method, JavaArgs args, JavaType returns) {
  CheckAvailable(cls);
  // at() needs a class that is in the table: on a phone CheckAvailable has not looked, and an
  // unknown name throws std::out_of_range, not a JavaException.
  const ClassDef& def = classes.at(std::string(cls));
  CheckFailure(cls, method);
  const MethodDef& m = FindMethod(def.staticMethods, cls, method, args, returns, sdk());
  return m.fn(*this, nullptr, args);
}

JavaValue BridgeCore::GetStatic(std::string_view cls, std::string_view field, JavaType type) {
  CheckAvailable(cls);
  const ClassDef& def = classes.at(std::string(cls));
  CheckFailure(cls, field);
  auto it = def.staticFields.find(field);
  if (it == def.staticFields.end())
    throw JavaException("java.lang.NoSuchFieldError", fmt::format("no static field {} in class {}", field, cls));
  if (it->second.type != type)
    throw JavaException("java.lang.NoSuchFieldError",
                        fmt::format("no static field {} of type {} in class {} (it is {})", field, JavaTypeName(type),
                                    cls, JavaTypeName(it->second.type)));
  return it->second.get(*this);
}

JavaValue BridgeCore::Call(JavaInstance& self, std::string_view method, JavaArgs args, JavaType returns) {
  CheckAvailable(self.className);
  const ClassDef& def = classes.at(self.className);
  CheckFailure(self.className, method);
  auto [begin, end] = def.methods.equal_range(method);
  // Applies when no method of that name is registered; a call whose arguments fit no registered
  // overload still goes to FindMethod and fails there. The last call wins: set something to 1,
  // then 2, and the record holds 2. args is moved from, hence the early return.
  if (begin == end && def.recordsSetters && method.starts_with("set") && returns == JavaType::Void) {
    self.recorded[std::string(method)] = std::move(args);
    return {};
  }
  const MethodDef& m = FindMethod(def.methods, self.className, method, args, returns, sdk());
  return m.fn(*this, &self, args);
}

JavaValue BridgeCore::Get(JavaInstance& self, std::string_view field, JavaType type) {
  CheckAvailable(self.className);
  CheckFailure(self.className, field);
  auto it = self.fields.find(field);
  if (it == self.fields.end())
    throw JavaException("java.lang.NoSuchFieldError", fmt::format("no field {} in class {}", field, self.className));
  // A field's type is that of the value it holds, so reading an int field as long is refused, not
  // converted.
  if (JavaTypeOfValue(it->second) != type)
    throw JavaException("java.lang.NoSuchFieldError",
                        fmt::format("no field {} of type {} in class {} (it is {})", field, JavaTypeName(type),
                                    self.className, JavaTypeName(JavaTypeOfValue(it->second))));
  return it->second;
}

void BridgeCore::Set(JavaInstance& self, std::string_view field, JavaValue value) {
  CheckAvailable(self.className);
  CheckFailure(self.className, field);
  auto it = self.fields.find(field);
  // A new value must have the type of the one it replaces, so writing cannot change a field's
  // type.
  if (it == self.fields.end() || JavaTypeOfValue(it->second) != JavaTypeOfValue(value))
    throw JavaException("java.lang.NoSuchFieldError",
                        fmt::format("no field {} of type {} in class {}", field, JavaTypeName(JavaTypeOfValue(value)),
                                    self.className));
  it->second = std::move(value);
}

}  // namespace detail

const char* JavaTypeName(JavaType type) {
  switch (type) {
    case JavaType::Void: return "void";
    case JavaType::Boolean: return "boolean";
    case JavaType::Int: return "int";
    case JavaType::Long: return "long";
    case JavaType::Float: return "float";
    case JavaType::Double: return "double";
    case JavaType::String: return "String";
    case JavaType::Object: return "Object";
    case JavaType::Null: return "null";
  }
  return "?";
}

JavaType JavaTypeOfValue(const JavaValue& value) {
  // The cases follow the order of the variant's alternatives; reordering those means renumbering
  // here.
  switch (value.index()) {
    case 0: return JavaType::Null;
    case 1: return JavaType::Boolean;
    case 2: return JavaType::Int;
    case 3: return JavaType::Long;
    case 4: return JavaType::Float;
    case 5: return JavaType::Double;
    case 6: return JavaType::String;
    // An empty pointer counts as null, so it also fits a String parameter in ArgMatches.
    case 7: return std::get<7>(value) ? JavaType::Object : JavaType::Null;
    default: return JavaType::Object;  // a runnable
  }
}

AndroidBridge::AndroidBridge(SystemInfo& info) : m_core(std::make_shared<detail::BridgeCore>(info)) {}

AndroidBridge::~AndroidBridge() {
  if (!m_core->live.empty())
    Log::Warning("[AndroidBridge] {} Java handles still held at shutdown: {}", m_core->live.size(),
                 fmt::join(LiveHandleDescriptions(), ", "));
  // Handles that outlive the engine keep the core alive; their calls now find no Android.
  m_core->info = nullptr;
}

AndroidBridge* AndroidBridge::Current() {
  Engine* e = Engine::Current();
  // No engine, no bridge: callers must be ready for null.
  return e ? e->GetSystem<AndroidBridge>() : nullptr;
}

bool AndroidBridge::available() const { return m_core->info && m_core->info->isAndroid(); }
size_t AndroidBridge::liveHandles() const { return m_core->live.size(); }

std::vector<std::string> AndroidBridge::LiveHandleDescriptions() const {
  std::vector<std::string> out;
  for (auto& [id, what] : m_core->live) out.push_back(what);
  return out;
}

const std::vector<ToastRecord>& AndroidBridge::toasts() const { return m_core->toasts; }
// Returns a copy, which later toasts cannot invalidate, unlike a reference to an element of
// toasts().
std::optional<ToastRecord> AndroidBridge::lastToast() const {
  if (m_core->toasts.empty()) return std::nullopt;
  return m_core->toasts.back();
}
const std::vector<VibrationRecord>& AndroidBridge::vibrations() const { return m_core->vibrations; }
const std::vector<std::string>& AndroidBridge::startedIntents() const { return m_core->intents; }
bool AndroidBridge::sustainedPerformanceMode() const { return m_core->sustainedPerformance; }

}  // namespace fw
