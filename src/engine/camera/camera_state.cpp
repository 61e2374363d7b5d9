/*
 * Mixes two camera states, linearly for position and lens and by slerp for rotation, which turns
 * evenly along the shorter arc.
 */
#include "engine/camera/camera_state.h"

namespace fw {

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
  CameraState s;
  s.position = glm::mix(a.position, b.position, t);
  s.rotation = glm::slerp(a.rotation, b.rotation, t);
  s.fieldOfView = glm::mix(a.fieldOfView, b.fieldOfView, t);
  s.nearClipPlane = glm::mix(a.nearClipPlane, b.nearClipPlane, t);
  s.farClipPlane = glm::mix(a.farClipPlane, b.farClipPlane, t);
  return s;
}

}  // namespace fw
