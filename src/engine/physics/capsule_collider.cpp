#include "engine/physics/capsule_collider.h"

#include "engine/scene/scene_limits.h"

namespace fw {

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &CapsuleCollider::m_center);
  // A negative or huge capsule has bounds round the whole level: everything touches it.
  t.Field("radius", &CapsuleCollider::m_radius, Between(0, kMaxSceneScale));
  t.Field("height", &CapsuleCollider::m_height, Between(0, kMaxSceneScale));
  t.Field("direction", &CapsuleCollider::m_direction);
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = m_center;
  s.radius = m_radius;
  s.height = m_height;
  s.direction = m_direction;
  return s;
}

void CapsuleCollider::SetCenter(const glm::vec3& center) {
  m_center = center;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  m_radius = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  m_height = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
  m_direction = direction;
  ShapeChanged();
}

FW_REGISTER_COMPONENT(CapsuleCollider)

}  // namespace fw
