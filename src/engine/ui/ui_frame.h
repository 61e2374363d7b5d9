#pragma once
#include <cmath>

#include <glm/glm.hpp>

#include "engine/ui/ui_rect.h"

namespace fw::ui {

/// Where a UI element ended up: its rectangle in its own space (origin at its pivot, canvas
/// units) and the 2D affine map from that space to screen pixels (bottom-left origin).
struct UiFrame {
  UiRect rect;
  glm::mat3 toScreen{1.0f};
  /// Pixels per canvas unit of the canvas the element is on (text is rasterised at this size).
  float canvasScale = 1.0f;

  glm::vec2 ToScreen(glm::vec2 local) const { return glm::vec2(toScreen * glm::vec3(local, 1.0f)); }
  glm::vec2 ToLocal(glm::vec2 screen) const { return glm::vec2(glm::inverse(toScreen) * glm::vec3(screen, 1.0f)); }

  static glm::mat3 Translate(glm::vec2 t) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1.0f);
    return m;
  }
  static glm::mat3 Rotate(float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    glm::mat3 m(1.0f);
    m[0] = glm::vec3(c, s, 0.0f);
    m[1] = glm::vec3(-s, c, 0.0f);
    return m;
  }
  static glm::mat3 Scale(glm::vec2 s) {
    glm::mat3 m(1.0f);
    m[0][0] = s.x;
    m[1][1] = s.y;
    return m;
  }
};

}  // namespace fw::ui
