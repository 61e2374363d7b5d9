/*
 * Registers a box-shaped collider whose fields and the inherited Collider ones are described by
 * name; shape() copies them into a fresh ColliderShape.
 */
#include "engine/physics/box_collider.h"

namespace fw {

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &BoxCollider::center);
  t.Field("size", &BoxCollider::size);
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

FW_REGISTER_COMPONENT(BoxCollider)

}  // namespace fw
