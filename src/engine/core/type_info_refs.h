/*
 * Supplies the body of the component-reference reader. Looking up the id is left to the shared
 * ResolveComponent, while the lambda that picks a T from the resolved object is instantiated per
 * component type.
 */
#pragma once
// Component-reference reading needs the full Component and GameObject types.
#include "engine/core/game_object.h"
#include "engine/core/type_info.h"

#include <typeinfo>

namespace fw {

template <class T>
std::string TypeNameOf() {
  if constexpr (requires { T::StaticType(); }) return T::StaticType().name;
  else return typeid(T).name();
}

template <class T>
Status FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::Read(const Json& j, Ref<T>& out,
                                                                                     const FieldContext& ctx) {
  Component* found = nullptr;
  Status s = detail::ResolveComponent(
      j, ctx, TypeNameOf<T>(),
      [](Object* o) -> Component* {
        if (auto* c = dynamic_cast<T*>(o)) return c;
        if (auto* go = dynamic_cast<GameObject*>(o)) return go->GetComponent<T>();
        return nullptr;
      },
      found);
  if (!s) return s;
  // The lambda yields only a T or null, which is what the static_cast relies on. A failed status
  // has returned by now, leaving out as it was.
  out = Ref<T>(static_cast<T*>(found));
  return {};
}

}  // namespace fw
