#include "engine/physics/mesh_collider.h"

namespace fw {

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
  t.Base<Collider>();
  t.Field("convex", &MeshCollider::m_convex);
}

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = m_convex ? ColliderShape::Kind::ConvexMesh : ColliderShape::Kind::Mesh;
  s.mesh = m_mesh;
  return s;
}

void MeshCollider::SetMesh(std::shared_ptr<const MeshData> mesh) {
  m_mesh = std::move(mesh);
  RefreshShape();
}

void MeshCollider::SetConvex(bool convex) {
  m_convex = convex;
  ShapeChanged();
}

FW_REGISTER_COMPONENT(MeshCollider)

}  // namespace fw
