#pragma once
#include <memory>
#include <string>

#include "engine/graphics/mesh_data.h"
#include "engine/physics/collider.h"

namespace fw {

/// A triangle mesh (the track's road, level geometry). Code assigns the mesh, typically the
/// output of the spline extrusion; the collider keeps it alive and reads it in place, so do not
/// change a MeshData after handing it over - assign a new one instead. Concave meshes serve
/// static colliders and kinematic bodies; set `convex` for a dynamic body, which then uses the
/// convex hull of the vertices. A mesh with bad indices logs an error and collides with nothing.
/// Scene files may name the mesh instead (`mesh`: a glTF asset path or a primitive name, as a
/// MeshRenderer does); it is loaded when the collider is enabled, and one that cannot be loaded
/// is logged and collides with nothing.
class MeshCollider : public Collider {
  FW_COMPONENT(MeshCollider)
 public:
  /// The mesh by reference; empty when code assigns it.
  std::string meshReference;

  bool convex() const { return m_convex; }
  void SetConvex(bool convex);

  static void Describe(TypeBuilder<MeshCollider>& t);
  ColliderShape shape() const override;

  const std::shared_ptr<const MeshData>& mesh() const { return m_mesh; }
  /// Takes effect at once: the collision shape is rebuilt (a BVH over the triangles).
  void SetMesh(std::shared_ptr<const MeshData> mesh);
  void OnEnable() override;

 private:
  std::shared_ptr<const MeshData> m_mesh;
  bool m_convex = false;
};

}  // namespace fw
