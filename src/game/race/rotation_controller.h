#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/physics/layer_mask.h"

/// Keeps a rider upright while ground is below it: pitch and roll settle towards level at
/// rotationSpeed per second; yaw is never touched.
class RotationController : public fw::Component {
  FW_COMPONENT(RotationController)
 public:
  float rotationSpeed = 5;
  fw::LayerMask groundLayer{1u};
  float rayDistance = 50;

  static void Describe(fw::TypeBuilder<RotationController>& t);
  void FixedUpdate() override;
};
