#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// Leaves a won race for the next one as the win screen's decline button does: after a look at
/// the result, the win placement's interstitial and a reload of the game scene (the saved level
/// has already risen). Added to the game scene for runs of several autoplay races; hands over
/// to the screen flow's own button step where the scene has one. After the last race of the run
/// it quits instead, once the placement's ad is off the screen.
class RaceSessionNext : public fw::Component {
  FW_COMPONENT(RaceSessionNext)
 public:
  /// Real seconds on the win screen before leaving it.
  float winScreenSeconds = 3.0f;
  /// Seconds of real time an ad of the last placement may stay on screen before the run quits.
  float lastAdSeconds = 60.0f;

  static void Describe(fw::TypeBuilder<RaceSessionNext>& t);
  /// Leaves the win screen for the next race, or, when `last`, for the end of the run.
  void Continue(bool last = false);

 private:
  fw::Routine LeaveWinScreen(bool last);
  bool m_leaving = false;
};
