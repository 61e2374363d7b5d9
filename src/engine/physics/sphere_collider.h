#pragma once
#include "engine/physics/collider.h"

namespace fw {

/// A sphere around `center`. The radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
  FW_COMPONENT(SphereCollider)
 public:
  glm::vec3 center{0};
  float radius = 0.5f;

  static void Describe(TypeBuilder<SphereCollider>& t);
  ColliderShape shape() const override;
};

}  // namespace fw
