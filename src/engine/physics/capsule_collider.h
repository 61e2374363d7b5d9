#pragma once
#include "engine/physics/collider.h"

namespace fw {

/// A capsule around `center` along a local axis (`direction` 0 x, 1 y, 2 z); `height` runs from
/// cap to cap. A height below twice the radius gives a sphere.
class CapsuleCollider : public Collider {
  FW_COMPONENT(CapsuleCollider)
 public:
  const glm::vec3& center() const { return m_center; }
  void SetCenter(const glm::vec3& center);
  float radius() const { return m_radius; }
  void SetRadius(float radius);
  float height() const { return m_height; }
  void SetHeight(float height);
  int direction() const { return m_direction; }
  void SetDirection(int direction);

  static void Describe(TypeBuilder<CapsuleCollider>& t);
  ColliderShape shape() const override;

 private:
  glm::vec3 m_center{0};
  float m_radius = 0.5f;
  float m_height = 2.0f;
  int m_direction = 1;
};

}  // namespace fw
