#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace fw {

struct MeshData {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
};

}  // namespace fw
