#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/bike_rig/bicycle_controller.h"

namespace fw::ui {
class Text;
}

/// The rig's screen: the drag surface and the buttons, as one piece of the scene's UI. The
/// bicycle takes its screen controls from here when its own are not set, the way the race
/// takes its screen from the screen flow, so the rig and its screen can be placed apart.
class RigControls : public fw::Component {
  FW_COMPONENT(RigControls)
 public:
  static inline fw::Ref<RigControls> instance;

  fw::Ref<TouchInput> touchInput;
  MobileControls mobileControls;
  /// Steering by dragging (true) or by the left and right buttons (false); the player's last
  /// choice, once made, wins over the screen's own.
  bool touchSteering = false;
  /// The steering switch's caption: it names the way the bicycle steers now.
  fw::Ref<fw::ui::Text> steeringLabel;
  /// Shown while the player's rider is down and the bicycle stands parked; pressing it, the pedal
  /// (button or key) or the hop puts the rider back on.
  fw::Ref<fw::GameObject> rideOn;

  static void Describe(fw::TypeBuilder<RigControls>& t);
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// The settings switch: steering by dragging or by the buttons, for the player's bicycle.
  void ToggleSteering();
  /// Puts the player's thrown rider back on a parked bicycle.
  void RideOn();

 private:
  // The remount: the hint on screen while the rider waits, and the presses that end the wait.
  void OfferRideOn();
  void ShowSteering();

  int m_forwardWas = 0;
  int m_backwardWas = 0;
  int m_sprintWas = 0;
  bool m_askWas = false;
};
