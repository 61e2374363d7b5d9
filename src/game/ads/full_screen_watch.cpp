/*
 * A loop that runs once per frame and leaves in one of two ways: `ended` turns true and nothing
 * more happens, or a time limit passes and it calls `end` once.
 */
#include "game/ads/full_screen_watch.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/run_statics.h"

namespace {
double Now() {
  fw::Engine* e = fw::Engine::Current();
  return e ? e->time().unscaledTime : 0.0;
}
}  // namespace

// The probe belongs to the overlay of one run; a later engine installs its own.
FW_RESET_WITH_EACH_ENGINE([] {
  FullScreenWatch::onScreenProbe = {};
  FullScreenWatch::graceSeconds = FullScreenWatch::DefaultGraceSeconds;
  FullScreenWatch::boundSeconds = FullScreenWatch::DefaultBoundSeconds;
});

fw::Routine FullScreenWatch::Watch(std::string what, std::function<bool()> ended, std::function<void(bool)> end) {
  const double start = Now();
  double offSince = start;
  bool seen = false;
  while (!ended()) {
    double now = Now();
    if (onScreenProbe) {
      if (onScreenProbe()) {
        seen = true;
        // Each sighting restarts the grace period: at 3 s, an ad last seen at 40 s is given up at
        // 43 s.
        offSince = now;
      } else if (now - offSince >= graceSeconds) {
        break;
      }
    } else if (now - start >= boundSeconds) {
      break;
    }
    co_await fw::NextFrame();
  }
  // Asked again because the loop also leaves through its condition; a reported end must not get a
  // second one.
  if (ended()) co_return;
  fw::Log::Warning("{}: the network never reported the end of the ad shown {:.1f} s ago; ending the showing here", what,
                   Now() - start);
  end(seen);
}
