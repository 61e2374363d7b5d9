#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace fw {

/// Draws a mesh with a material at its object's transform. The mesh comes from `mesh`: a
/// primitive name ("Box", "Sphere", "Cylinder", "Capsule", "Plane", "Quad", "Wedge") or a glTF
/// asset path ("Models/bike.gltf"), or is set from code with SetMesh (road extrusion). A mesh
/// or material that cannot be loaded is logged once with the object's name and not drawn
/// (the material falls back to a plain Standard one).
class MeshRenderer : public Component {
  FW_COMPONENT(MeshRenderer)
 public:
  static void Describe(TypeBuilder<MeshRenderer>& t);

  std::string mesh;
  MaterialPtr material;
  bool castShadows = true;
  bool receiveShadows = true;
  /// Scenery that never moves: merged with the other static renderers of its material into
  /// a few large meshes (see StaticBatcher). Moving it anyway rebuilds the batches.
  bool isStatic = false;

  void Awake() override;
  ~MeshRenderer() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Replaces the mesh (and forgets the `mesh` reference).
  void SetMesh(MeshPtr m);
  const MeshPtr& sharedMesh() const { return m_mesh; }
  /// The mesh after (re)loading `mesh` if it changed since the last look.
  const MeshPtr& ResolvedMesh() {
    if (mesh != m_resolvedFrom) Resolve();
    return m_mesh;
  }
  void SetMaterial(MaterialPtr m) { material = std::move(m); }
  /// The material drawn with: `material`, or the shared default.
  const Material& EffectiveMaterial() const;

  /// World-space bounding sphere (centre, radius) from the mesh bounds and the transform.
  glm::vec4 WorldBoundingSphere() const;
  /// The same for a localToWorld matrix the caller already has.
  glm::vec4 WorldBoundingSphere(const glm::mat4& localToWorld) const;
  /// Drawn as part of a static batch, not on its own.
  bool inStaticBatch() const { return m_inStaticBatch; }

 private:
  void Resolve();
  friend class StaticBatcher;
  MeshPtr m_mesh;
  std::string m_resolvedFrom;
  bool m_inStaticBatch = false;
};

}  // namespace fw
