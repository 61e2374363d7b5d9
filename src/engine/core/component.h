#pragma once
#include <cstdint>
#include <exception>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace fw {

class GameObject;
class Transform;
class Engine;
class Collider;
struct Collision;
struct ControllerColliderHit;
struct Time;
struct TypeInfo;

/// Base of every behaviour attached to a GameObject. The engine calls the lifecycle methods on
/// the main thread, in this order: Awake (first activation), OnEnable, Start (before the first
/// FixedUpdate or Update), FixedUpdate (every physics step), Update (every frame), LateUpdate
/// (after every frame's updates, routines and tweens), OnDisable, OnDestroy. Updates run only
/// while the component is enabled and its object active in the hierarchy. Components of one
/// type run in their type's execution order, lower first, then in creation order.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  virtual const TypeInfo& Type() const = 0;

  GameObject* gameObject() const { return m_owner; }
  Transform& transform() const;
  Engine& engine() const;
  const Time& time() const;

  bool enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool isDestroyRequested() const { return m_destroyRequested; }

  template <class T>
  T* GetComponent() const;

  // Lifecycle.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

  // Physics messages, sent to every enabled component on the object that owns the collider.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnControllerColliderHit(const ControllerColliderHit& /*hit*/) {}

  /// Starts a resumable routine owned by this component. It runs at once up to its first wait,
  /// then resumes after the frame's Update. It ends when it returns, when stopped, when this
  /// component is destroyed or when its object is deactivated.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  /// Calls the method registered under this name after a delay in game time. A name the
  /// component's type does not offer logs a warning and schedules nothing.
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;

 private:
  friend class World;
  friend class GameObject;
  friend class RoutineScheduler;
  GameObject* m_owner = nullptr;
  int32_t m_updateSlot = -1;  // index in the world's update list, or -1
  int32_t m_addedSlot = -1;   // index in the world's list of components added this frame, or -1
  uint32_t m_routineCount = 0;  // live routines it owns: destruction skips the scheduler when 0
  uint32_t m_invokeCount = 0;   // delayed calls scheduled for it
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  bool m_enabledCalled = false;  // OnEnable ran without a matching OnDisable
  bool m_destroyRequested = false;
  bool m_startQueued = false;    // waiting in the world's start queue
};

/// Reports an exception that escaped a callback of this component (what: "Update", "Invoke Fire",
/// "routine"...): one error line naming the object, the component's type and the callback, then the
/// component is switched off and its routines and delayed calls end. One faulty component must not
/// stop the frame or leave the engine half-way through a phase.
void ReportComponentFailure(Component& component, std::string_view what, std::string_view error);

/// Runs one engine-called callback of a component; an escaping exception goes to
/// ReportComponentFailure. Returns false if it threw.
template <class F>
bool CallGuarded(Component& component, std::string_view what, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    ReportComponentFailure(component, what, e.what());
  } catch (...) {
    ReportComponentFailure(component, what, "an unknown exception");
  }
  return false;
}

}  // namespace fw
