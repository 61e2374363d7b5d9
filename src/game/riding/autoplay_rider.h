#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"


/// A bot rider for headless runs, demos and tests. It starts the race as the tap-to-start
/// control does, then rides through the same input as a player: it holds a finger on the
/// screen and drags it sideways to follow the track, injected into the engine's input as touches.
/// `skill` (0..1) sets how far ahead it looks, how exactly it steers and how often it lets go.
class AutoplayRider : public fw::Component {
  FW_COMPONENT(AutoplayRider)
 public:
  float skill = 0.8f;
  /// Seconds in the menu before it taps to start.
  float startDelay = 0.5f;

  static void Describe(fw::TypeBuilder<AutoplayRider>& t);
  void Start() override;
  void Update() override;

  /// The screen flow's gameplay step: race on, start events, the race controller's camera
  /// sequence.
  static void TapToStart();

 private:
  fw::Routine Ride();
  /// Steering deflection in [-1, 1] that points the mover at the track ahead.
  float WantedDeflection();

  void Touch(int type, glm::vec2 position);
  bool m_fingerDown = false;
  glm::vec2 m_landing{0};
  double m_nextDecision = 0;
  float m_deflection = 0;
};
