#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace fw {

/// Plain triangle-list geometry in an object's local space: the common currency between mesh
/// generators (primitives, road extrusion), the glTF loader and the renderer. normals and uvs
/// are either empty or as long as positions. Triangles wind clockwise when seen from their
/// front side (the world is left-handed); a missing normal list is computed from the faces.
struct MeshData {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
};

}  // namespace fw
