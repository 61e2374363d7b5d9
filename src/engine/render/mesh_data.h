#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace fw {

/// A triangle mesh in memory: per-vertex positions, normals and texture coordinates, and three
/// indices per triangle. Built by code (the track's road comes from the spline extrusion) or
/// loaded from a model; the renderer and the mesh collider both read it.
struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
};

}  // namespace fw
