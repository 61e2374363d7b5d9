#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

class BicycleController;

/// A bot rider for the free-ride park, for headless runs and demos. It rides the rig through
/// the keys a player presses (pedal, steer, sprint, hop, wheelie), injected into the engine's
/// input: it pedals round a loop of points through the park, hops now and then and holds a
/// wheelie on the straights. When the rider has been thrown off and the bicycle stands parked,
/// it puts the rider back on, as a player would by riding on.
class FreeRideBot : public fw::Component {
  FW_COMPONENT(FreeRideBot)
 public:
  /// Points it rides through in turn, on the ground plane.
  std::vector<glm::vec3> route{{0, 0, 25}, {25, 0, 25}, {25, 0, -30}, {-25, 0, -30}, {-25, 0, 25}};
  float reachedWithin = 6;

  static void Describe(fw::TypeBuilder<FreeRideBot>& t);
  void Update() override;

  /// The key it holds for a heading error in degrees (positive: target to the right).
  static int SteerFor(float headingError);

 private:
  void Hold(int scancode, bool down);

  size_t m_next = 0;
  double m_nextHop = 4, m_hopUntil = -1, m_wheelieFrom = 10, m_wheelieUntil = 12;
  double m_parkedSince = -1;
  double m_nextReport = 10;
  int m_falls = 0;
  bool m_wasDown = false;
  bool m_keys[512] = {};
};
