#include "game/bike_rig/rig_controls.h"

#include "game/bike_rig/touch_input.h"

void RigControls::Describe(fw::TypeBuilder<RigControls>& t) {
  t.Field("touchInput", &RigControls::touchInput)
      .Field("mobileControls", &RigControls::mobileControls)
      .Field("touchSteering", &RigControls::touchSteering);
}
FW_REGISTER_COMPONENT(RigControls)

void RigControls::Awake() {
  if (!instance) instance = this;
}

void RigControls::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}
