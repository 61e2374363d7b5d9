#pragma once
#include "engine/physics/collider.h"

namespace fw {

/// A capsule around `center` along a local axis (`direction` 0 x, 1 y, 2 z); `height` runs from
/// cap to cap. A height below twice the radius gives a sphere.
class CapsuleCollider : public Collider {
  FW_COMPONENT(CapsuleCollider)
 public:
  glm::vec3 center{0};
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  static void Describe(TypeBuilder<CapsuleCollider>& t);
  ColliderShape shape() const override;
};

}  // namespace fw
