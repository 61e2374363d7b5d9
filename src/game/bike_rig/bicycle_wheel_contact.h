#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

class BicycleStatus;

/// On a physics wheel: passes its hard contacts on to the bicycle's status, so that riding
/// into a wall wheel-first throws the rider as a frame hit would. Only the speed along the
/// contact's normal counts: a wheel that lands rolling meets the ground at its riding speed,
/// which is no crash.
class BicycleWheelContact : public fw::Component {
  FW_COMPONENT(BicycleWheelContact)
 public:
  fw::Ref<BicycleStatus> status;

  static void Describe(fw::TypeBuilder<BicycleWheelContact>& t);
  void OnCollisionEnter(const fw::Collision& collision) override;
};
