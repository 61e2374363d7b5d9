#pragma once
#include <glm/glm.hpp>

#include "engine/graphics/image.h"
#include "engine/graphics/ui_draw_list.h"

namespace fw::ui {

/// Appends UI geometry to a draw list. Graphics give positions in their own local space
/// (origin at the pivot, canvas units); the builder maps them to screen pixels, multiplies the
/// colour by the element's alpha and starts a new draw command whenever the texture or the
/// clip changes. Texture coordinates follow fw::Image: (0, 0) is the left end of the first
/// (top) row, so the bottom of a picture has v = 1.
class UiMeshBuilder {
 public:
  explicit UiMeshBuilder(UiDrawList& list) : m_list(list) {}

  void SetTransform(const glm::mat3& toScreen) { m_toScreen = toScreen; }
  void SetColorMultiplier(const glm::vec4& c) { m_multiplier = c; }
  /// Pixels (x, y, width, height), bottom-left origin; width < 0 for none.
  void SetClip(const glm::ivec4& clip) { m_clip = clip; }
  void SetTexture(ImagePtr texture) { m_texture = std::move(texture); }

  /// A rectangle from min (bottom left) to max (top right) with the texture coordinates of
  /// those two corners.
  void Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvAtMin, glm::vec2 uvAtMax, const glm::vec4& color);
  /// Index of the new vertex.
  uint32_t Vertex(glm::vec2 local, glm::vec2 uv, const glm::vec4& color);
  void Triangle(uint32_t a, uint32_t b, uint32_t c);

  UiDrawList& list() { return m_list; }

 private:
  void EnsureCommand();

  UiDrawList& m_list;
  glm::mat3 m_toScreen{1.0f};
  glm::vec4 m_multiplier{1.0f};
  glm::ivec4 m_clip{0, 0, -1, -1};
  ImagePtr m_texture;
};

}  // namespace fw::ui
