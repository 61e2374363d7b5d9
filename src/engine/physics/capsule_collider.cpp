/*
 * Registers a capsule collider with named fields and turns them into a ColliderShape. No value is
 * checked or clamped here, so a negative radius or odd direction passes through unchanged.
 */
#include "engine/physics/capsule_collider.h"

namespace fw {

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &CapsuleCollider::center);
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height);
  t.Field("direction", &CapsuleCollider::direction);
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

FW_REGISTER_COMPONENT(CapsuleCollider)

}  // namespace fw
