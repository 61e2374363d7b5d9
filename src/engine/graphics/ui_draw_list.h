#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/graphics/image.h"

namespace fw {

/// One UI vertex in screen pixels, origin at the bottom left of the window.
struct UiVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 color;
};

/// Triangles that share a texture (null: plain colour) and a scissor rectangle.
struct UiDrawCommand {
  ImagePtr texture;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  /// Scissor in pixels (x, y, width, height), bottom-left origin; width < 0 means none.
  glm::ivec4 clip{0, 0, -1, -1};
};

/// Everything the UI wants drawn this frame, back to front. Built by the UI system after
/// LateUpdate and drawn by the renderer over the 3D scene.
struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiDrawCommand> commands;

  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

}  // namespace fw
