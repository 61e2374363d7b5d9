#pragma once
#include "engine/physics/collider.h"

namespace fw {

/// A sphere around `center`. The radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
  FW_COMPONENT(SphereCollider)
 public:
  const glm::vec3& center() const { return m_center; }
  void SetCenter(const glm::vec3& center);
  float radius() const { return m_radius; }
  void SetRadius(float radius);

  static void Describe(TypeBuilder<SphereCollider>& t);
  ColliderShape shape() const override;

 private:
  glm::vec3 m_center{0};
  float m_radius = 0.5f;
};

}  // namespace fw
