/*
 * Gives a collider its triangle data, either loaded by name when it is enabled or assigned through
 * SetMesh, and hands that data on through shape().
 */
#include "engine/physics/mesh_collider.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"

namespace fw {

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
  t.Base<Collider>();
  t.Field("convex", &MeshCollider::m_convex);
  t.Field("mesh", &MeshCollider::meshReference);
}

void MeshCollider::OnEnable() {
  // A mesh already held is kept, so enabling again loads nothing; after a failed load m_mesh stays
  // null and the next enable tries again.
  if (!meshReference.empty() && !m_mesh) {
    auto loaded = Mesh::FromReference(engine().assets(), meshReference);
    if (loaded) {
      // Shares the loaded mesh's data, which stays alive as long as the collider holds it.
      std::shared_ptr<Mesh> owner = loaded.value();
      m_mesh = std::shared_ptr<const MeshData>(owner, &owner->data());
    } else {
      Log::Write(LogLevel::Error, gameObject()->name,
                 fmt::format("MeshCollider on \"{}\": {}", gameObject()->name, loaded.error()));
    }
  }
  Collider::OnEnable();
}

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = m_convex ? ColliderShape::Kind::ConvexMesh : ColliderShape::Kind::Mesh;
  s.mesh = m_mesh;
  return s;
}

void MeshCollider::SetMesh(std::shared_ptr<const MeshData> mesh) {
  // Without this, assigning null would let the next OnEnable load the named mesh again.
  meshReference.clear();
  m_mesh = std::move(mesh);
  RefreshShape();
}

void MeshCollider::SetConvex(bool convex) {
  m_convex = convex;
  ShapeChanged();
}

FW_REGISTER_COMPONENT(MeshCollider)

}  // namespace fw
