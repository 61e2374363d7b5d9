#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/type_info.h"

namespace fw {
class Component;
class GameObject;
}  // namespace fw

/// Calls to the scene's other managers (audio, screen flow, connectivity gate, opponents) by
/// their registered type and method names, the way scene event lists call them. The race does
/// not depend on those managers being in the scene: a type that is registered but not in the
/// scene skips the call quietly, as a missing reference in the scene would. A name that no
/// registered type or method carries is a misspelling: it is warned about once per engine,
/// naming the type and the method, and skipped.
namespace SceneCalls {

/// A method the game's code calls by name. Declare each one at namespace scope, where the
/// declaration puts it on the list of DeclaredMethods() before main(), so that a test can
/// resolve every such name against the registered types without running the call.
class Method {
 public:
  Method(std::string_view type, std::string_view name);
  Method(const Method&) = delete;
  Method& operator=(const Method&) = delete;
  const std::string type;
  const std::string name;
};
/// Every Method declared in the game's code.
const std::vector<const Method*>& DeclaredMethods();

/// The first live, active instance of a registered component type, or null.
fw::Component* Find(std::string_view typeName);
/// The component of that type on one object, or null.
fw::Component* FindOn(const fw::GameObject& object, std::string_view typeName);
/// Calls a method now; an argument is passed to one-argument methods. False when skipped.
bool Call(fw::Component* target, std::string_view method, const fw::Json& argument = fw::Json());
bool Call(std::string_view typeName, std::string_view method, const fw::Json& argument = fw::Json());
bool Call(const Method& method, const fw::Json& argument = fw::Json());
/// On a component found by the caller (its type should be the method's).
bool Call(fw::Component* target, const Method& method, const fw::Json& argument = fw::Json());
/// A delayed call by name, in game time. False when skipped.
bool Invoke(std::string_view typeName, std::string_view method, float delaySeconds);
bool Invoke(const Method& method, float delaySeconds);

/// One manager looked up by type name and kept by handle, for calls made every step: a miss is
/// looked up again at most once per second.
class Target {
 public:
  explicit Target(std::string typeName) : m_type(std::move(typeName)) {}
  fw::Component* Get();
  /// The method must belong to this target's type.
  bool Call(const Method& method, const fw::Json& argument = fw::Json());

 private:
  std::string m_type;
  fw::Ref<fw::Component> m_ref;
  double m_nextLookup = -1;
};

}  // namespace SceneCalls
