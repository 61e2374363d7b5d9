#pragma once
#include <functional>
#include <string>

#include "engine/core/routine.h"

/// Ends a full-screen showing whose network never reported its end. Networks lose "closed" and
/// "failed to show" events now and then; the pool would then keep its network's "ad on screen"
/// flag set for the rest of the process (no app-open ad ever again) and never reload. The watch
/// runs beside each showing: once nothing has been on screen for `graceSeconds` (longer than any
/// late delivery), or, where the game cannot see the screen, after `boundSeconds`, it logs a
/// line and ends the showing itself. Real time, so a frozen time scale does not stop it.
class FullScreenWatch {
 public:
  /// Whether any full-screen ad is on screen now; set by whoever draws them (the desktop
  /// overlay). Empty: the game cannot tell, and only the bound applies.
  static inline std::function<bool()> onScreenProbe;
  static constexpr double DefaultGraceSeconds = 3.0;
  static constexpr double DefaultBoundSeconds = 120.0;
  /// Each engine starts with the defaults and no probe (tests shorten them).
  static inline double graceSeconds = DefaultGraceSeconds;
  static inline double boundSeconds = DefaultBoundSeconds;

  /// `ended` says whether the network has reported the end; `end(seenOnScreen)` ends the
  /// showing in its place (as a close when the ad was seen, as a failed show otherwise).
  static fw::Routine Watch(std::string what, std::function<bool()> ended, std::function<void(bool seenOnScreen)> end);
};
