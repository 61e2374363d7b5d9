#include "game/race/rotation_controller.h"

void RotationController::Describe(fw::TypeBuilder<RotationController>& t) {
  t.Field("rotationSpeed", &RotationController::rotationSpeed)
      .Field("groundLayer", &RotationController::groundLayer)
      .Field("rayDistance", &RotationController::rayDistance);
}
FW_REGISTER_COMPONENT(RotationController)

void RotationController::FixedUpdate() {}
