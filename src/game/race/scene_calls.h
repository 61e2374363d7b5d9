#pragma once
#include <string>
#include <string_view>

#include "engine/core/type_info.h"

namespace fw {
class Component;
class GameObject;
}  // namespace fw

/// Calls to the scene's other managers (audio, screen flow, connectivity gate, opponents) by
/// their registered type and method names, the way scene event lists call them. The race does
/// not depend on those managers being in the scene: a type or method that is not there skips
/// the call, quietly, as a missing reference in the scene would.
namespace SceneCalls {

/// The first live, active instance of a registered component type, or null.
fw::Component* Find(std::string_view typeName);
/// The component of that type on one object, or null.
fw::Component* FindOn(const fw::GameObject& object, std::string_view typeName);
/// Calls a method now; an argument is passed to one-argument methods. False when skipped.
bool Call(fw::Component* target, std::string_view method, const fw::Json& argument = fw::Json());
bool Call(std::string_view typeName, std::string_view method, const fw::Json& argument = fw::Json());
/// A delayed call by name, in game time. False when skipped.
bool Invoke(std::string_view typeName, std::string_view method, float delaySeconds);

/// One manager looked up by type name and kept by handle, for calls made every step: a miss is
/// looked up again at most once per second.
class Target {
 public:
  explicit Target(std::string typeName) : m_type(std::move(typeName)) {}
  fw::Component* Get();
  bool Call(std::string_view method, const fw::Json& argument = fw::Json()) { return SceneCalls::Call(Get(), method, argument); }

 private:
  std::string m_type;
  fw::Ref<fw::Component> m_ref;
  double m_nextLookup = -1;
};

}  // namespace SceneCalls
