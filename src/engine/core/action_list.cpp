/*
 * Runs and loads the calls that scene data binds to events. Each Read turns JSON entries into
 * steps, resolving ids and checking method names so that bad data fails at load. Each Invoke
 * checks its targets again, because one can vanish between loading and firing, and calls the
 * listeners added by code after the steps. ActionList gives each step its own argument, while
 * CallbackActionList hands one callback to every step and listener.
 */
#include "engine/core/action_list.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace fw {
namespace {
// Compares the exact type name, so a base type's name finds nothing. With several matches the
// first in the object's component order wins; the object keeps ownership of the result.
Component* FindByTypeName(GameObject* go, std::string_view type) {
  for (auto& c : go->components())
    if (c->Type().name == type && !c->isDestroyRequested()) return c.get();
  return nullptr;
}
}  // namespace

void ActionList::Invoke() const {
  // Copies: an action may rebuild this very list (a panel re-binding its buttons).
  std::vector<SceneAction> steps = actions;
  // A listener added while this call runs is not in the copy, so it first fires on the next
  // Invoke.
  std::vector<Listener> listeners = m_listeners;
  for (const auto& a : steps) {
    Object* o = a.target.Get();
    if (!o) {
      Log::Warning("scene event {}: its target is gone", a.method);
      continue;
    }
    // An object without a component name understands SetActive alone. A missing or non-boolean
    // argument counts as true: false deactivates the object, but the string "false" activates it.
    if (auto* go = dynamic_cast<GameObject*>(o); go && a.component.empty()) {
      if (a.method == "SetActive") go->SetActive(a.argument.is_boolean() ? a.argument.get<bool>() : true);
      continue;
    }
    Component* c = dynamic_cast<Component*>(o);
    // Read stores the component itself once it has found it by name, so this lookup serves steps
    // put together in code with an object target and a type name.
    if (!c) c = FindByTypeName(static_cast<GameObject*>(o), a.component);
    if (!c) {
      Log::Warning("scene event {}: no {} on its target", a.method, a.component);
      continue;
    }
    const MethodInfo* m = c->Type().FindMethod(a.method);
    if (!m) {
      Log::Warning("scene event: {} has no method {}", c->Type().name, a.method);
      continue;
    }
    Status s;
    // If the method throws, CallGuarded switches the component off and s keeps its default success
    // value, so no second message follows. A returned error only warns and leaves the component
    // enabled.
    CallGuarded(*c, a.method, [&] { s = m->call(*c, a.argument); });
    if (!s) Log::Warning("scene event {}.{}: {}", c->Type().name, a.method, s.error());
  }
  for (const auto& l : listeners)
    if (l.owner.IsValid() && l.fn) l.fn();
}

Status FieldTraits<ActionList>::Read(const Json& j, ActionList& out, const FieldContext& ctx) {
  if (!j.is_array()) return detail::TypeError(ctx, "an array of actions", j);
  // Filled aside and moved into out at the end, so an error in any entry leaves the previous
  // actions untouched.
  ActionList list;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& a = j[i];
    if (!a.is_object() || !a.contains("target") || !a["target"].is_string() || !a.contains("method") ||
        !a["method"].is_string())
      return MakeError(fmt::format("{}action {} needs a \"target\" id and a \"method\" name", ctx.Where(), i));
    SceneAction step;
    std::string id = a["target"].get<std::string>();
    Object* o = ctx.Resolve(id);
    if (!o) return MakeError(fmt::format("{}action {}: no object or component with id \"{}\"", ctx.Where(), i, id));
    step.method = a["method"].get<std::string>();
    if (a.contains("component")) {
      if (!a["component"].is_string()) return detail::TypeError(ctx, "a component type name", a["component"]);
      step.component = a["component"].get<std::string>();
    }
    if (a.contains("argument")) step.argument = a["argument"];
    Component* c = dynamic_cast<Component*>(o);
    auto* go = dynamic_cast<GameObject*>(o);
    if (go && !step.component.empty()) {
      c = FindByTypeName(go, step.component);
      if (!c) return MakeError(fmt::format("{}action {}: \"{}\" has no {}", ctx.Where(), i, id, step.component));
    }
    // Set when the id named a component directly or when the type name found one on the object;
    // either way the step then targets the component.
    if (c) {
      if (!c->Type().FindMethod(step.method))
        return MakeError(fmt::format("{}action {}: {} has no method \"{}\"", ctx.Where(), i, c->Type().name, step.method));
      step.target = Ref<Object>(c);
    } else {
      if (step.method != "SetActive")
        return MakeError(fmt::format("{}action {}: an object offers only SetActive, not \"{}\"", ctx.Where(), i, step.method));
      step.target = Ref<Object>(o);
    }
    list.actions.push_back(std::move(step));
  }
  // Only the authored actions are replaced; listeners already added to out stay.
  out.actions = std::move(list.actions);
  return {};
}

void CallbackActionList::Invoke(const BoolCallback& callback) const {
  std::vector<Step> steps = this->steps;
  std::vector<Listener> listeners = m_listeners;
  for (const auto& step : steps) {
    Component* c = step.target.Get();
    if (!c) {
      Log::Warning("scene event {}: its target is gone", step.method);
      continue;
    }
    // The callback goes to each step in turn, with no waiting for an answer before the next one.
    if (const CallbackMethodInfo* m = c->Type().FindCallbackMethod(step.method)) m->call(*c, callback);
  }
  for (const auto& l : listeners)
    if (l.owner.IsValid() && l.fn) l.fn(callback);
}

Status FieldTraits<CallbackActionList>::Read(const Json& j, CallbackActionList& out, const FieldContext& ctx) {
  if (!j.is_array()) return detail::TypeError(ctx, "an array of actions", j);
  CallbackActionList list;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& a = j[i];
    if (!a.is_object() || !a.contains("target") || !a["target"].is_string() || !a.contains("method") ||
        !a["method"].is_string())
      return MakeError(fmt::format("{}action {} needs a \"target\" id and a \"method\" name", ctx.Where(), i));
    std::string id = a["target"].get<std::string>();
    Object* o = ctx.Resolve(id);
    if (!o) return MakeError(fmt::format("{}action {}: no object or component with id \"{}\"", ctx.Where(), i, id));
    std::string method = a["method"].get<std::string>();
    Component* c = dynamic_cast<Component*>(o);
    if (auto* go = dynamic_cast<GameObject*>(o)) {
      std::string type = a.contains("component") && a["component"].is_string() ? a["component"].get<std::string>() : "";
      c = nullptr;
      // Without a type name, the first component offering the method is taken: if only the second
      // of three has it, the second becomes the target.
      for (auto& comp : go->components())
        if ((type.empty() || comp->Type().name == type) && comp->Type().FindCallbackMethod(method)) {
          c = comp.get();
          break;
        }
    }
    // Catches both an object where the search found nothing and an id that named a component
    // lacking the method.
    if (!c || !c->Type().FindCallbackMethod(method))
      return MakeError(fmt::format("{}action {}: \"{}\" offers no answering method \"{}\"", ctx.Where(), i, id, method));
    list.steps.push_back({Ref<Component>(c), method});
  }
  out.steps = std::move(list.steps);
  return {};
}

}  // namespace fw
