#include "engine/physics/capsule_collider.h"

#include "engine/scene/scene_limits.h"

namespace fw {

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &CapsuleCollider::center);
  // A negative or huge capsule has bounds round the whole level: everything touches it.
  t.Field("radius", &CapsuleCollider::radius, Between(0, kMaxSceneScale));
  t.Field("height", &CapsuleCollider::height, Between(0, kMaxSceneScale));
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
