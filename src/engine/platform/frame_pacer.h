#pragma once

namespace fw {

/// The frame-rate cap's arithmetic, apart from any clock: given the time a frame's work ended
/// and the target rate, how long to sleep. Each paced frame ends one period after the previous
/// one's end, so while the work fits in a period the frames are exactly a period apart; the
/// sleep's own oversleep is absorbed by the next frame's shorter sleep rather than adding up.
/// A frame that overran starts the count afresh from its own end (no short frames to catch
/// up). Main thread only.
class FramePacer {
 public:
  /// Seconds to sleep now. `now` is any steady clock in seconds; `fps` <= 0 is unpaced (0,
  /// and the next paced frame starts a new count).
  double SleepFor(double now, int fps);
  /// When the frame just paced is meant to end (its sleep's target); 0 before any paced frame.
  double frameEnd() const { return m_frameEnd; }

 private:
  double m_frameEnd = 0;
};

}  // namespace fw
