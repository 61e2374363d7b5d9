/*
 * Connects a component to its object, world and engine. Nearly every call goes through m_owner, so
 * it works only once the component is attached; routines and delayed calls are passed to the
 * engine's scheduler under a reference to the component or its id.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"
#include "engine/core/world.h"

namespace fw {

Component::~Component() = default;

void ReportComponentFailure(Component& c, std::string_view what, std::string_view error) {
  Log::Write(LogLevel::Error, c.gameObject()->name,
             fmt::format("{}.{} failed: {}; the component is switched off", c.Type().name, what, error));
  // Disabling alone does not end routines, so they and the delayed calls are cancelled explicitly.
  c.StopAllRoutines();
  c.CancelInvoke();
  c.SetEnabled(false);
}

Transform& Component::transform() const { return m_owner->transform(); }
Engine& Component::engine() const { return m_owner->world().engine(); }
const Time& Component::time() const { return engine().time(); }

void Component::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  // The flag changes before the world is told, so isActiveAndEnabled already gives the new answer
  // there.
  m_enabled = enabled;
  m_owner->world().OnComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return m_enabled && m_owner->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!m_owner->activeInHierarchy()) {
    Log::Write(LogLevel::Warning, m_owner->name, "a routine cannot start on an inactive object");
    return {};
  }
  return engine().routines().Start(std::move(routine), Ref<Component>(this), true);
}

void Component::StopRoutine(const RoutineHandle& handle) { engine().routines().Stop(handle); }
void Component::StopAllRoutines() { engine().routines().StopAllFor(id()); }

// The negative repeat interval marks a call that happens once.
void Component::Invoke(std::string_view method, float delaySeconds) { InvokeRepeating(method, delaySeconds, -1); }

void Component::InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  // Checked when scheduling, so a misspelt name is reported at the call that used it.
  if (!Type().FindMethod(method)) {
    Log::Write(LogLevel::Warning, m_owner->name,
               fmt::format("Invoke: {} has no method named \"{}\"", Type().name, method));
    return;
  }
  engine().routines().Invoke(Ref<Component>(this), std::string(method), delaySeconds, repeatSeconds);
}

void Component::CancelInvoke(std::string_view method) { engine().routines().CancelInvoke(id(), method); }
// The empty name stands for all of the component's delayed calls.
void Component::CancelInvoke() { engine().routines().CancelInvoke(id(), {}); }
bool Component::IsInvoking(std::string_view method) const { return engine().routines().IsInvoking(id(), method); }

}  // namespace fw
