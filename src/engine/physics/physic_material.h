#pragma once

#include "engine/core/type_info.h"

namespace fw {

/// How the values of the two touching colliders are combined. When they differ, the larger
/// enumerator wins (Maximum over Minimum over Multiply over Average).
enum class PhysicMaterialCombine { Average = 0, Multiply = 1, Minimum = 2, Maximum = 3 };

/// Surface properties of a collider. Static friction holds a contact that is not sliding,
/// dynamic friction acts on one that is; bounciness 0 is a dead stop, 1 keeps all the speed.
/// Read at every contact, so changes take effect at the next physics step.
struct PhysicMaterial {
  float staticFriction = 0.6f;
  float dynamicFriction = 0.6f;
  float bounciness = 0.0f;
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

  bool operator==(const PhysicMaterial&) const = default;

  /// Combines one property of two materials with the mode that wins between them.
  static float Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB);
};

/// Written inline as {"staticFriction": 0.6, "dynamicFriction": 0.6, "bounciness": 0,
/// "frictionCombine": 0, "bounceCombine": 0}; missing keys keep their defaults.
template <>
struct FieldTraits<PhysicMaterial> {
  static Status Read(const Json& j, PhysicMaterial& out, const FieldContext& ctx);
};

}  // namespace fw
