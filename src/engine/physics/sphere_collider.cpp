/*
 * Registers the sphere's two fields for the component system and copies their current values, with
 * no scale applied, into each ColliderShape it returns.
 */
#include "engine/physics/sphere_collider.h"

namespace fw {

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &SphereCollider::center);
  t.Field("radius", &SphereCollider::radius);
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

FW_REGISTER_COMPONENT(SphereCollider)

}  // namespace fw
