/*
 * Looks a class name up through a bridge once, then keeps the bridge core and one handle until
 * Dispose. Static calls and field reads go to the core by class name, not by handle. A non-null
 * m_core is what marks the class as still usable, so both raw calls test it first.
 */
#include "engine/device/java_class.h"

#include <fmt/format.h>

#include "engine/device/android_bridge.h"
#include "engine/device/bridge_core.h"
#include "engine/device/java_exception.h"

namespace fw {

JavaClass::JavaClass(std::string_view className) : m_name(className) { Open(nullptr); }

JavaClass::JavaClass(AndroidBridge& bridge, std::string_view className) : m_name(className) { Open(&bridge); }

// The handle is acquired last: a constructor that throws runs no destructor, so a handle taken
// before a failing lookup would stay unreleased.
void JavaClass::Open(AndroidBridge* bridge) {
  if (!bridge) bridge = AndroidBridge::Current();
  if (!bridge) detail::ThrowNoAndroid();
  bridge->core()->FindClass(m_name);
  m_core = bridge->core();
  m_handle = m_core->Acquire("class " + m_name);
}

JavaClass::JavaClass(JavaClass&& other) noexcept
    : m_name(std::move(other.m_name)), m_core(std::move(other.m_core)), m_handle(other.m_handle) {
  other.m_handle = 0;
}

JavaClass& JavaClass::operator=(JavaClass&& other) noexcept {
  if (this != &other) {
    Dispose();
    m_name = std::move(other.m_name);
    m_core = std::move(other.m_core);
    m_handle = other.m_handle;
    other.m_handle = 0;
  }
  return *this;
}

JavaClass::~JavaClass() { Dispose(); }

// A second call finds handle 0 and releases nothing, which also covers moved-from objects. The
// name stays.
void JavaClass::Dispose() {
  if (m_handle && m_core) m_core->Release(m_handle);
  m_handle = 0;
  m_core.reset();
}

JavaValue JavaClass::CallStaticRaw(std::string_view method, std::vector<JavaValue> args, JavaType returns) {
  if (!m_core)
    throw JavaException("java.lang.NullPointerException", fmt::format("static call '{}' on a released class", method));
  return m_core->CallStatic(m_name, method, std::move(args), returns);
}

JavaValue JavaClass::GetStaticRaw(std::string_view field, JavaType type) {
  if (!m_core)
    throw JavaException("java.lang.NullPointerException", fmt::format("static field '{}' of a released class", field));
  return m_core->GetStatic(m_name, field, type);
}

}  // namespace fw
