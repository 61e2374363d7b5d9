/*
 * Maps component type names to their TypeInfo and reads rotations and object references from JSON.
 * The readers pick a form by the shape of the value and return an error status, located through
 * the field context, when it does not fit or an id does not resolve. A null or an empty string is
 * a valid way to write no reference.
 */
#include "engine/core/type_info.h"

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace fw {

// Built on first use, so types may register during static initialization in whatever order that
// runs.
TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

// Registering the same info again is accepted. Only the pointer is kept, so the info must outlive
// its use through the registry.
bool TypeRegistry::Add(const TypeInfo* info) {
  auto [it, inserted] = m_types.emplace(info->name, info);
  FW_ASSERT(inserted || it->second == info, "two component types registered under one name");
  return true;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = m_types.find(name);
  return it == m_types.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : m_types) out.push_back(t);
  return out;
}

// An unknown name is ignored.
void TypeRegistry::SetExecutionOrder(std::string_view name, int order) {
  auto it = m_types.find(name);
  if (it != m_types.end()) const_cast<TypeInfo*>(it->second)->executionOrder = order;
}

// The array length selects the form: three numbers are Euler degrees, four a quaternion. On an
// error, out keeps its old value.
Status FieldTraits<glm::quat>::Read(const Json& j, glm::quat& out, const FieldContext& ctx) {
  if (j.is_array() && j.size() == 3) {
    glm::vec3 e;
    Status s = FieldTraits<glm::vec3>::Read(j, e, ctx);
    if (!s) return s;
    out = Transform::EulerToQuat(e);
    return {};
  }
  if (j.is_array() && j.size() == 4) {
    glm::vec4 v;
    Status s = FieldTraits<glm::vec4>::Read(j, v, ctx);
    if (!s) return s;
    // The file order is x, y, z, w, but glm's constructor takes w first.
    glm::quat q(v.w, v.x, v.y, v.z);
    if (glm::length(q) < 1e-6f) return detail::TypeError(ctx, "a non-zero quaternion", j);
    out = glm::normalize(q);
    return {};
  }
  return detail::TypeError(ctx, "Euler angles [x, y, z] or a quaternion [x, y, z, w]", j);
}

Status FieldTraits<Ref<GameObject>>::Read(const Json& j, Ref<GameObject>& out, const FieldContext& ctx) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out.Reset();
    return {};
  }
  if (!j.is_string()) return detail::TypeError(ctx, "an object id", j);
  Object* o = ctx.Resolve(j.get<std::string>());
  if (!o) return MakeError(fmt::format("{}no object with id \"{}\" in this file", ctx.Where(), j.get<std::string>()));
  auto* go = dynamic_cast<GameObject*>(o);
  // The id of a component is accepted too and stands for the object that carries it.
  if (!go) {
    if (auto* c = dynamic_cast<Component*>(o)) go = c->gameObject();
  }
  out = Ref<GameObject>(go);
  return {};
}

namespace detail {
// The caller's pick turns the resolved object into a component of the wanted type or null. Success
// with a null out means that no reference was given.
Status ResolveComponent(const Json& j, const FieldContext& ctx, std::string_view typeName,
                        const std::function<Component*(Object*)>& pick, Component*& out) {
  out = nullptr;
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return {};
  if (!j.is_string()) return TypeError(ctx, "a component or object id", j);
  Object* o = ctx.Resolve(j.get<std::string>());
  if (!o) return MakeError(fmt::format("{}no object or component with id \"{}\" in this file", ctx.Where(), j.get<std::string>()));
  out = pick(o);
  if (!out)
    return MakeError(fmt::format("{}\"{}\" is not and does not carry a {}", ctx.Where(), j.get<std::string>(), typeName));
  return {};
}
}  // namespace detail

}  // namespace fw
