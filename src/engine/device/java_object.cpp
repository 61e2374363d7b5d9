/*
 * Ties a bridge-side instance to one handle for as long as a JavaObject refers to it. Construct
 * and Adopt both end in the private constructor, which acquires the handle, and Dispose gives it
 * back. Calls and field access pass the instance to the core after a null check, so a null object
 * throws before the core is touched.
 */
#include "engine/device/java_object.h"

#include <fmt/format.h>

#include "engine/device/android_bridge.h"
#include "engine/device/bridge_core.h"
#include "engine/device/java_exception.h"

namespace fw {
namespace {

[[noreturn]] void ThrowNull(std::string_view what, std::string_view member) {
  throw JavaException("java.lang.NullPointerException",
                      fmt::format("Attempt to {} '{}' on a null object reference", what, member));
}

}  // namespace

JavaObject::JavaObject(std::shared_ptr<detail::BridgeCore> core, std::shared_ptr<detail::JavaInstance> instance)
    : m_core(std::move(core)), m_instance(std::move(instance)) {
  // A null instance takes no handle. The members are tested because the parameters have already
  // been moved from.
  if (m_instance) m_handle = m_core->Acquire("object " + m_instance->className);
}

JavaObject JavaObject::Construct(AndroidBridge* bridge, std::string_view className, std::vector<JavaValue> args) {
  if (!bridge) bridge = AndroidBridge::Current();
  if (!bridge) detail::ThrowNoAndroid();
  auto instance = bridge->core()->New(className, std::move(args));
  return JavaObject(bridge->core(), std::move(instance));
}

JavaObject JavaObject::Adopt(const std::shared_ptr<detail::BridgeCore>& core, JavaValue value) {
  // Null, and any value that is not an object, becomes a null JavaObject instead of an error.
  if (auto* instance = std::get_if<std::shared_ptr<detail::JavaInstance>>(&value); instance && *instance)
    return JavaObject(core, std::move(*instance));
  return JavaObject();
}

JavaObject::JavaObject(JavaObject&& other) noexcept
    : m_core(std::move(other.m_core)), m_instance(std::move(other.m_instance)), m_handle(other.m_handle) {
  other.m_handle = 0;
}

JavaObject& JavaObject::operator=(JavaObject&& other) noexcept {
  if (this != &other) {
    // The old handle must go back before m_core and m_handle are overwritten, or nothing could
    // release it.
    Dispose();
    m_core = std::move(other.m_core);
    m_instance = std::move(other.m_instance);
    m_handle = other.m_handle;
    other.m_handle = 0;
  }
  return *this;
}

JavaObject::~JavaObject() { Dispose(); }

// Release needs the core, so the core is dropped last. The instance itself lives on while another
// shared_ptr holds it.
void JavaObject::Dispose() {
  if (m_handle && m_core) m_core->Release(m_handle);
  m_handle = 0;
  m_instance.reset();
  m_core.reset();
}

std::string JavaObject::className() const { return m_instance ? m_instance->className : std::string(); }

JavaValue JavaObject::CallRaw(std::string_view method, std::vector<JavaValue> args, JavaType returns) {
  if (!m_instance) ThrowNull("invoke method", method);
  return m_core->Call(*m_instance, method, std::move(args), returns);
}

JavaValue JavaObject::GetRaw(std::string_view field, JavaType type) {
  if (!m_instance) ThrowNull("read field", field);
  return m_core->Get(*m_instance, field, type);
}

void JavaObject::SetRaw(std::string_view field, JavaValue value) {
  if (!m_instance) ThrowNull("write to field", field);
  m_core->Set(*m_instance, field, std::move(value));
}

// Shares the instance without acquiring a second handle; the JavaObject keeps its own.
JavaValue ToJava(const JavaObject& object) {
  if (!object.m_instance) return std::monostate{};
  return object.m_instance;
}

}  // namespace fw
