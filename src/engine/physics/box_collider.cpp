#include "engine/physics/box_collider.h"

namespace fw {

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &BoxCollider::m_center);
  t.Field("size", &BoxCollider::m_size);
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = m_center;
  s.size = m_size;
  return s;
}

void BoxCollider::SetCenter(const glm::vec3& center) {
  m_center = center;
  ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& size) {
  m_size = size;
  ShapeChanged();
}

FW_REGISTER_COMPONENT(BoxCollider)

}  // namespace fw
