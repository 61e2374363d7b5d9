/*
 * Resolves components and methods by registered name at run time. Find walks the world's objects
 * and uses FindOn for each; Call and Invoke build on them and report a skipped call as false.
 * Target keeps a found component to spare repeated walks.
 */
#include "game/race/scene_calls.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace SceneCalls {

fw::Component* Find(std::string_view typeName) {
  fw::Engine* engine = fw::Engine::Current();
  // An unregistered name ends here, without walking all the objects.
  if (!engine || !fw::TypeRegistry::Instance().Find(typeName)) return nullptr;
  for (fw::GameObject* object : engine->world().AllObjects()) {
    if (object->isDestroyRequested() || !object->activeInHierarchy()) continue;
    if (fw::Component* c = FindOn(*object, typeName)) return c;
  }
  return nullptr;
}

fw::Component* FindOn(const fw::GameObject& object, std::string_view typeName) {
  // The name must match exactly, so a derived type is not found under its base's name.
  for (auto& c : object.components())
    if (!c->isDestroyRequested() && c->Type().name == typeName) return c.get();
  return nullptr;
}

bool Call(fw::Component* target, std::string_view method, const fw::Json& argument) {
  if (!target) return false;
  const fw::MethodInfo* m = target->Type().FindMethod(method);
  if (!m) return false;
  fw::Status s = m->call(*target, argument);
  if (!s) fw::Log::Warning("{}.{}: {}", target->Type().name, method, s.error());
  return s.ok();
}

bool Call(std::string_view typeName, std::string_view method, const fw::Json& argument) {
  return Call(Find(typeName), method, argument);
}

bool Invoke(std::string_view typeName, std::string_view method, float delaySeconds) {
  fw::Component* target = Find(typeName);
  if (!target || !target->Type().FindMethod(method)) return false;
  target->Invoke(method, delaySeconds);
  // True means the call was scheduled, not that it has run.
  return true;
}

fw::Component* Target::Get() {
  if (fw::Component* c = m_ref.Get()) return c;
  fw::Engine* engine = fw::Engine::Current();
  if (!engine) return nullptr;
  double now = engine->time().unscaledTime;
  // After a lookup at 10.0 s the next one waits until 11.0 s, in unscaled time, so slowed game
  // time does not stretch the wait.
  if (now < m_nextLookup) return nullptr;
  m_nextLookup = now + 1.0;
  m_ref = Find(m_type);
  return m_ref.Get();
}

}  // namespace SceneCalls
