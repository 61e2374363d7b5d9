/*
 * Resolves type and method names to live scene components and calls them at once or after a delay.
 * The calls by type name check both names in the type registry before they search the scene, so a
 * misspelling is noticed even when the manager is absent, while an absent manager only gives
 * false. Method objects enter themselves in a shared list as they are constructed, and Target
 * keeps a found component to spare the search.
 */
#include "game/race/scene_calls.h"

#include <fmt/format.h>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace SceneCalls {

namespace {

// A static inside a function, because Method constructors in different source files run in no
// fixed order and the first of them needs the list built. It holds bare addresses, so a Method
// must live as long as the list is read.
std::vector<const Method*>& Declared() {
  static std::vector<const Method*> methods;
  return methods;
}

void WarnOnce(std::string_view type, std::string_view method, bool typeKnown) {
  fw::Engine* engine = fw::Engine::Current();
  if (!engine || !engine->FirstTime(fmt::format("scene call {}.{}", type, method))) return;
  if (typeKnown)
    fw::Log::Warning("scene call: {} has no method \"{}\"; the call is skipped", type, method);
  else
    fw::Log::Warning("scene call: no component type is named \"{}\" (calling {}); the call is skipped", type, method);
}

// The method of a registered type, or null with the warning.
const fw::MethodInfo* Resolve(std::string_view type, std::string_view method) {
  const fw::TypeInfo* info = fw::TypeRegistry::Instance().Find(type);
  const fw::MethodInfo* m = info ? info->FindMethod(method) : nullptr;
  if (!m) WarnOnce(type, method, info != nullptr);
  return m;
}

}  // namespace

Method::Method(std::string_view type, std::string_view name) : type(type), name(name) { Declared().push_back(this); }

const std::vector<const Method*>& DeclaredMethods() { return Declared(); }

fw::Component* Find(std::string_view typeName) {
  fw::Engine* engine = fw::Engine::Current();
  if (!engine || !fw::TypeRegistry::Instance().Find(typeName)) return nullptr;
  for (fw::GameObject* object : engine->world().AllObjects()) {
    if (object->isDestroyRequested() || !object->activeInHierarchy()) continue;
    if (fw::Component* c = FindOn(*object, typeName)) return c;
  }
  return nullptr;
}

// The type name must match exactly, so a derived type is not found under its base's name. Unlike
// Find, this ignores whether the object is active.
fw::Component* FindOn(const fw::GameObject& object, std::string_view typeName) {
  for (auto& c : object.components())
    if (!c->isDestroyRequested() && c->Type().name == typeName) return c.get();
  return nullptr;
}

bool Call(fw::Component* target, std::string_view method, const fw::Json& argument) {
  if (!target) return false;
  const fw::MethodInfo* m = Resolve(target->Type().name, method);
  if (!m) return false;
  // A failing method is warned about on each call, unlike a misspelt name.
  fw::Status s = m->call(*target, argument);
  if (!s) fw::Log::Warning("{}.{}: {}", target->Type().name, method, s.error());
  return s.ok();
}

bool Call(std::string_view typeName, std::string_view method, const fw::Json& argument) {
  if (!Resolve(typeName, method)) return false;
  return Call(Find(typeName), method, argument);
}

bool Call(const Method& method, const fw::Json& argument) { return Call(method.type, method.name, argument); }

bool Call(fw::Component* target, const Method& method, const fw::Json& argument) {
  FW_ASSERT(!target || target->Type().name == method.type, "a scene call on a component of another type");
  return Call(target, method.name, argument);
}

bool Invoke(std::string_view typeName, std::string_view method, float delaySeconds) {
  if (!Resolve(typeName, method)) return false;
  // The instance is picked now, not when the delay ends, and true means only that the call was
  // scheduled.
  fw::Component* target = Find(typeName);
  if (!target) return false;
  target->Invoke(method, delaySeconds);
  return true;
}

bool Invoke(const Method& method, float delaySeconds) { return Invoke(method.type, method.name, delaySeconds); }

fw::Component* Target::Get() {
  // A kept component is returned without repeating Find's check that its object is active.
  if (fw::Component* c = m_ref.Get()) return c;
  fw::Engine* engine = fw::Engine::Current();
  if (!engine) return nullptr;
  double now = engine->time().unscaledTime;
  if (now < m_nextLookup) return nullptr;
  // Set before the search, whatever it finds: a miss at 10.0 s holds off the next search until
  // 11.0 s.
  m_nextLookup = now + 1.0;
  m_ref = Find(m_type);
  return m_ref.Get();
}

bool Target::Call(const Method& method, const fw::Json& argument) {
  FW_ASSERT(method.type == m_type, "a kept scene call target asked for another type's method");
  return SceneCalls::Call(Get(), method.name, argument);
}

}  // namespace SceneCalls
