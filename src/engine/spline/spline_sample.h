#pragma once
#include <glm/glm.hpp>

namespace fw {

/// The state of a spline at one percent: a world-space position and an orthonormal frame.
/// `right` = cross(up, forward), so (right, up, forward) map onto the +X, +Y, +Z of an object
/// riding the spline.
struct SplineSample {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  float size = 1.0f;     ///< the control points' size, interpolated (the road mesh scales its width by it)
  double percent = 0.0;  ///< 0 at the first point, 1 at the last
};

}  // namespace fw
