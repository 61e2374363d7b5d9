/*
 * Combines the surface values of two touching colliders and reads materials from JSON. A read
 * starts from a default material, applies one key at a time and copies the result out at the end,
 * so a failed read leaves the caller's material as it was.
 */
#include "engine/physics/physic_material.h"

#include <algorithm>

namespace fw {

float PhysicMaterial::Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB) {
  // The enumerators' numeric order is their priority, so swapping the two materials changes
  // nothing. Average with 0.6 against Maximum with 0.2 uses Maximum and gives 0.6.
  switch (std::max(modeA, modeB)) {
    case PhysicMaterialCombine::Average: return 0.5f * (a + b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
  }
  // Reached only when the winning mode is none of the four enumerators.
  return 0.5f * (a + b);
}

namespace {
Status ReadCombine(const Json& j, PhysicMaterialCombine& out, const FieldContext& ctx, const char* key) {
  if (j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() <= 3) {
    out = static_cast<PhysicMaterialCombine>(j.get<int64_t>());
    return {};
  }
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // The index of a name is cast to the enum, so this order must match the enumerator values.
    static constexpr const char* kNames[] = {"Average", "Multiply", "Minimum", "Maximum"};
    for (int i = 0; i < 4; ++i)
      if (s == kNames[i]) {
        out = static_cast<PhysicMaterialCombine>(i);
        return {};
      }
  }
  return MakeError(fmt::format("{}{}: expected Average, Multiply, Minimum or Maximum (or 0-3), got {}", ctx.Where(),
                               key, j.dump()));
}
}  // namespace

Status FieldTraits<PhysicMaterial>::Read(const Json& j, PhysicMaterial& out, const FieldContext& ctx) {
  if (!j.is_object())
    return detail::TypeError(ctx, "a physics material {staticFriction, dynamicFriction, bounciness}", j);
  PhysicMaterial m;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    // Null sends the key on to the combine modes and then to the unknown-key error.
    float* target = key == "staticFriction"    ? &m.staticFriction
                    : key == "dynamicFriction" ? &m.dynamicFriction
                    : key == "bounciness"      ? &m.bounciness
                                               : nullptr;
    if (target) {
      if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
        return MakeError(fmt::format("{}{}: expected a number >= 0, got {}", ctx.Where(), key, v.dump()));
      *target = v.get<float>();
    } else if (key == "frictionCombine") {
      if (Status s = ReadCombine(v, m.frictionCombine, ctx, "frictionCombine"); !s) return s;
    } else if (key == "bounceCombine") {
      if (Status s = ReadCombine(v, m.bounceCombine, ctx, "bounceCombine"); !s) return s;
    } else {
      return MakeError(fmt::format("{}unknown physics material key \"{}\"", ctx.Where(), key));
    }
  }
  // Too large a bounciness is clamped, not rejected: 1.5 becomes 1. The frictions have no such
  // upper limit.
  m.bounciness = std::min(m.bounciness, 1.0f);
  out = m;
  return {};
}

}  // namespace fw
