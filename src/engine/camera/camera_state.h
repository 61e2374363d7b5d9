#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace fw {

/// Pose and lens a virtual camera asks the real camera to take.
struct CameraState {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  float fieldOfView = 60;
  float nearClipPlane = 0.1f;
  float farClipPlane = 1000;

  /// Interpolates pose and lens; t in [0, 1].
  static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

}  // namespace fw
