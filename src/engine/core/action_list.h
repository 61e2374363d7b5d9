#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_info.h"

namespace fw {

/// One step of a scene-bound event list: a method of a component (or the object's own
/// SetActive) with an optional argument.
struct SceneAction {
  Ref<Object> target;  ///< a component, or an object
  std::string component;  ///< type name when the target is an object; empty for SetActive
  std::string method;
  Json argument;
};

/// The "scene events" of buttons, triggers and popups: authored actions invoked in order, then
/// listeners added by code. A listener is tied to an owner and is skipped once it is gone.
class ActionList {
 public:
  std::vector<SceneAction> actions;

  void AddListener(Ref<Object> owner, std::function<void()> fn) { m_listeners.push_back({owner, std::move(fn)}); }
  void RemoveAllListeners() { m_listeners.clear(); }
  size_t listenerCount() const { return m_listeners.size(); }
  bool empty() const { return actions.empty() && m_listeners.empty(); }

  void Invoke() const;

 private:
  struct Listener {
    Ref<Object> owner;
    std::function<void()> fn;
  };
  std::vector<Listener> m_listeners;
};

/// Scene-bound calls that answer through a callback: [{"target", "component", "method"}]. The
/// methods are those declared with TypeBuilder::CallbackMethod.
class CallbackActionList {
 public:
  struct Step {
    Ref<Component> target;
    std::string method;
  };
  std::vector<Step> steps;

  void AddListener(Ref<Object> owner, std::function<void(BoolCallback)> fn) { m_listeners.push_back({owner, std::move(fn)}); }
  bool empty() const { return steps.empty() && m_listeners.empty(); }
  /// Fires every step with the same callback; a step may answer at once, later, or twice.
  void Invoke(const BoolCallback& callback) const;

 private:
  struct Listener {
    Ref<Object> owner;
    std::function<void(BoolCallback)> fn;
  };
  std::vector<Listener> m_listeners;
};

template <>
struct FieldTraits<CallbackActionList> {
  static Status Read(const Json& j, CallbackActionList& out, const FieldContext& ctx);
};

/// [{"target": "id", "component": "Type", "method": "Name", "argument": ...}, ...]
template <>
struct FieldTraits<ActionList> {
  static Status Read(const Json& j, ActionList& out, const FieldContext& ctx);
};

}  // namespace fw
