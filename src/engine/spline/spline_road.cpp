/*
 * Builds a road mesh from the spline on the same object, using the fields described here as
 * settings, then converts it to object space and hands it to the renderer and any collider.
 */
#include "engine/spline/spline_road.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_limits.h"
#include "engine/spline/spline_computer.h"

namespace fw {

void SplineRoad::Describe(TypeBuilder<SplineRoad>& t) {
  // Beyond the scene scale limit the mesh's extents overflow and its collider never finishes.
  const FieldLimit positiveSize = Between(1e-3, kMaxSceneScale);
  t.Field("width", &SplineRoad::width, positiveSize)
      .Field("segments", &SplineRoad::segments, AtLeast(1))
      .Field("wallHeight", &SplineRoad::wallHeight, Between(0, kMaxSceneScale))
      .Field("thickness", &SplineRoad::thickness, Between(0, kMaxSceneScale))
      .Field("textureLength", &SplineRoad::textureLength, positiveSize)
      .Method("Rebuild", &SplineRoad::Rebuild);
}
FW_REGISTER_COMPONENT(SplineRoad)

void SplineRoad::Rebuild() {
  auto* spline = gameObject()->GetComponent<SplineComputer>();
  auto* renderer = gameObject()->GetComponent<MeshRenderer>();
  // Returning here leaves the triangle count and any meshes from an earlier build as they were.
  if (!spline || !renderer) {
    Log::Write(LogLevel::Warning, gameObject()->name, "SplineRoad needs a SplineComputer and a MeshRenderer on its object");
    return;
  }
  RoadMesh::Settings s;
  s.width = width;
  // Code can set the public field without passing the limit in Describe, so 0 or a negative count
  // becomes 1.
  s.segments = std::max(1, segments);
  s.wallHeight = wallHeight;
  s.thickness = thickness;
  s.textureLength = textureLength;
  MeshData data = RoadMesh::Build(*spline, s);
  // The extrusion is in world space; the renderer draws in the object's space.
  const Transform& t = transform();
  // With the object at x = 10, unrotated and unscaled, a world x of 12 is stored as 2; drawing
  // adds the 10 back.
  for (auto& p : data.positions) p = t.InverseTransformPoint(p);
  for (auto& n : data.normals) n = glm::normalize(t.InverseTransformDirection(n));
  m_triangles = static_cast<int>(data.indices.size() / 3);
  // The collider gets its own copy, which must be made before the next line moves the data away.
  if (auto* collider = gameObject()->GetComponent<MeshCollider>()) collider->SetMesh(std::make_shared<const MeshData>(data));
  renderer->SetMesh(std::make_shared<Mesh>(std::move(data), gameObject()->name + " road"));
}

}  // namespace fw
