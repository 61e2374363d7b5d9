/*
 * On each physics step, eases the object's tilt towards upright while a downward ray finds ground.
 */
#include "game/race/rotation_controller.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"

void RotationController::Describe(fw::TypeBuilder<RotationController>& t) {
  t.Field("rotationSpeed", &RotationController::rotationSpeed)
      .Field("groundLayer", &RotationController::groundLayer)
      .Field("rayDistance", &RotationController::rayDistance);
}
FW_REGISTER_COMPONENT(RotationController)

void RotationController::FixedUpdate() {
  fw::Transform& t = transform();
  // The ray starts one unit above the position, so a rayDistance of 50 reaches 49 below it.
  if (!fw::Physics::Raycast(t.position() + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), rayDistance, groundLayer)) return;
  // The target is the level attitude: pitch and roll settle to zero, the heading is kept.
  glm::vec3 current = t.eulerAngles();
  glm::quat level = fw::Transform::EulerToQuat(glm::vec3(0, current.y, 0));
  // A 0.02 s step at speed 5 removes a tenth of the remaining tilt; the clamp prevents
  // overshooting.
  float k = glm::clamp(time().deltaTime * rotationSpeed, 0.0f, 1.0f);
  glm::vec3 blended = fw::Transform::QuatToEuler(glm::slerp(t.rotation(), level, k));
  t.SetEulerAngles(glm::vec3(blended.x, current.y, blended.z));
}
