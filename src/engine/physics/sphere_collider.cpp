/*
 * Packs a centre and radius into the ColliderShape that shape() returns. Both setters store the
 * value before they call ShapeChanged, so a shape() read from that point on sees the new one.
 */
#include "engine/physics/sphere_collider.h"

namespace fw {

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &SphereCollider::m_center);
  t.Field("radius", &SphereCollider::m_radius);
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = m_center;
  s.radius = m_radius;
  return s;
}

void SphereCollider::SetCenter(const glm::vec3& center) {
  m_center = center;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  m_radius = radius;
  ShapeChanged();
}

FW_REGISTER_COMPONENT(SphereCollider)

}  // namespace fw
