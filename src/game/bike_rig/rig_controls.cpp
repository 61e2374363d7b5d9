#include "game/bike_rig/rig_controls.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/audio/audio_manager.h"
#include "game/bike_rig/bicycle_status.h"
#include "game/bike_rig/mobile_button_handler.h"
#include "game/bike_rig/touch_input.h"
#include "game/race/pref_keys.h"
#include "game/race/scene_calls.h"

void RigControls::Describe(fw::TypeBuilder<RigControls>& t) {
  t.Field("touchInput", &RigControls::touchInput)
      .Field("mobileControls", &RigControls::mobileControls)
      .Field("touchSteering", &RigControls::touchSteering)
      .Field("steeringLabel", &RigControls::steeringLabel)
      .Field("rideOn", &RigControls::rideOn)
      .Method("ToggleSteering", &RigControls::ToggleSteering)
      .Method("RideOn", &RigControls::RideOn);
}
FW_REGISTER_COMPONENT(RigControls)

namespace {
// The bicycle's scene bindings, called by name as the screen's events would.
namespace Calls {
const SceneCalls::Method Accelerate{"BicycleController", "Accelerate"};
const SceneCalls::Method Stop{"BicycleController", "Stop"};
const SceneCalls::Method SetMobileButtons{"BicycleController", "SetMobileButtons"};
}  // namespace Calls
}  // namespace

void RigControls::Update() {
  OfferRideOn();
  // The pedal button's press and release are the bicycle's Accelerate and Stop: in drag mode
  // that is the only way the pedalling reaches it.
  MobileButtonHandler* forward = mobileControls.forward.Get();
  const int now = forward ? forward->buttonPressed : 0;
  if (now != m_forwardWas) {
    m_forwardWas = now;
    if (BicycleController* bike = BicycleController::instance.Get())
      SceneCalls::Call(bike, now != 0 ? Calls::Accelerate : Calls::Stop);
  }
  // In drag mode the bicycle reads braking and sprint from the drag surface, not from their
  // buttons: the buttons are carried over, or they would do nothing there. The brake is written
  // while held, since lifting a steering finger clears it.
  TouchInput* touch = touchInput.Get();
  if (!touch) return;
  MobileButtonHandler* backward = mobileControls.backward.Get();
  const int brake = backward ? backward->buttonPressed : 0;
  if (brake != 0 || m_backwardWas != 0) touch->backward = brake;
  m_backwardWas = brake;
  MobileButtonHandler* sprintButton = mobileControls.sprint.Get();
  const int sprinting = sprintButton ? sprintButton->buttonPressed : 0;
  if (sprinting != m_sprintWas) {
    m_sprintWas = sprinting;
    if (sprinting != 0) touch->Sprint();
    else touch->sprint = 0;
  }
}

void RigControls::OfferRideOn() {
  BicycleController* bike = BicycleController::instance.Get();
  BicycleStatus* status = bike ? bike->gameObject()->GetComponent<BicycleStatus>() : nullptr;
  const bool waiting = status && status->dislodged && status->parked();
  if (fw::GameObject* hint = rideOn.Get(); hint && hint->activeSelf() != waiting) hint->SetActive(waiting);
  // Fresh presses only: a pedal held through the fall does not throw the rider straight back on.
  const fw::Input* input = engine().GetSystem<fw::Input>();
  auto held = [](const fw::Ref<MobileButtonHandler>& b) { return b && b->buttonPressed != 0; };
  const bool ask = (input && (input->GetAxisRaw("Vertical") > 0 || input->GetKey(SDL_SCANCODE_SPACE))) ||
                   held(mobileControls.forward) || held(mobileControls.bHop);
  const bool pressed = ask && !m_askWas;
  m_askWas = ask;
  if (waiting && pressed) RideOn();
}

void RigControls::RideOn() {
  BicycleController* bike = BicycleController::instance.Get();
  BicycleStatus* status = bike ? bike->gameObject()->GetComponent<BicycleStatus>() : nullptr;
  if (status && status->GetBackOn()) fw::Log::Debug("rig controls: the rider gets back on");
}

void RigControls::ToggleSteering() {
  if (auto* am = Pemberlin::Essentials::Audio::AudioManager::Manager.Get()) am->ButtonClick();
  touchSteering = !touchSteering;
  ShowSteering();
  if (fw::Status s = engine().prefs().SetInt(PrefKeys::RigDragSteering, touchSteering ? 1 : 0); !s)
    fw::Log::Warning("rig controls: {}: {}", PrefKeys::RigDragSteering, s.error());
  BicycleController* bike = BicycleController::instance.Get();
  if (!bike) {
    fw::Log::Warning("rig controls: no bicycle to switch the steering of");
    return;
  }
  bike->isTouchControl = touchSteering;
  if (!bike->touchInput) bike->touchInput = touchInput;
  SceneCalls::Call(bike, Calls::SetMobileButtons);
}

void RigControls::Awake() {
  if (!instance) instance = this;
  // Read before any bicycle's first frame, which takes the screen's steering.
  if (engine().prefs().HasKey(PrefKeys::RigDragSteering))
    touchSteering = engine().prefs().GetInt(PrefKeys::RigDragSteering, 0) != 0;
  ShowSteering();
}

void RigControls::ShowSteering() {
  if (fw::ui::Text* label = steeringLabel.Get()) label->SetText(touchSteering ? "STEER: DRAG" : "STEER: BUTTONS");
}

void RigControls::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}
