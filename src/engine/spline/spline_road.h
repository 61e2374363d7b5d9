#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/spline/road_mesh.h"

namespace fw {

/// Extrudes the road of the SplineComputer on this object into the object's MeshRenderer and,
/// when it has one, its MeshCollider, when enabled and whenever Rebuild() is called.
class SplineRoad : public Component {
  FW_COMPONENT(SplineRoad)
 public:
  float width = 6.0f;
  int segments = 200;
  float wallHeight = 0.0f;
  float thickness = 0.2f;
  float textureLength = 6.0f;

  static void Describe(TypeBuilder<SplineRoad>& t);
  void OnEnable() override { Rebuild(); }
  void Rebuild();
  int triangleCount() const { return m_triangles; }

 private:
  int m_triangles = 0;
};

}  // namespace fw
