#pragma once
#include <string_view>

#include "engine/core/result.h"
#include "engine/graphics/mesh_data.h"

namespace fw {

/// Generators of the built-in shapes, all centred on the origin and one unit across unless
/// said otherwise, with normals and uvs. Meshes by name: "Box" (alias "Cube"), "Sphere",
/// "Cylinder", "Capsule", "Plane" (10 x 10 on XZ, facing up, like a ground tile), "Quad"
/// (1 x 1 on XY, facing -Z), "Wedge" (a ramp rising towards +Z).
namespace MeshPrimitives {
MeshData Box(const glm::vec3& size = glm::vec3(1));
MeshData Sphere(int segments = 24, int rings = 16, float radius = 0.5f);
MeshData Cylinder(int segments = 24, float radius = 0.5f, float height = 2.0f);
/// A capsule of total height 2 and radius 0.5 along Y.
MeshData Capsule(int segments = 24, int rings = 8, float radius = 0.5f, float height = 2.0f);
MeshData Plane(float size = 10.0f, int subdivisions = 10);
MeshData Quad();
/// Bottom face on y = -0.5, sloping from the low edge at z = -0.5 to a vertical back at z = 0.5.
MeshData Wedge();
/// By name as listed above; an unknown name is an error naming it.
Result<MeshData> ByName(std::string_view name);

/// Fills normals from the faces (area weighted, shared vertices smoothed).
void ComputeNormals(MeshData& mesh);
}  // namespace MeshPrimitives

}  // namespace fw
