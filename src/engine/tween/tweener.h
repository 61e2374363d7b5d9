#pragma once
#include "engine/tween/tween.h"

namespace fw {

/// A tween of one property from a start value to an end value. The start is read from the
/// property when the tween first leaves its delay, so a tween queued behind others (or inside
/// a sequence) starts from wherever they left the property; restarts reuse that start.
class Tweener : public Tween {
 public:
  Tweener(uint64_t handle, float duration)
      : Tween(handle), m_duration(duration > 0 ? duration : 0), m_inverseDuration(m_duration > 0 ? 1.0 / m_duration : 0) {}

  double LoopDuration() const override { return m_duration; }
  bool Goto(double position) override;
  bool Rewind() override;

  /// The end value becomes relative to the start value (start + end).
  void SetRelative(bool relative) { m_relative = relative; }
  /// Plays from the given value to the property's current one: both are taken now and the
  /// property jumps to the given value at once. False when the target is gone.
  bool SetFrom();
  bool started() const { return m_started; }

 protected:
  /// Reads the property: the start value, or with `from` the end value. `relative` applies.
  virtual void Startup(bool from, bool relative) = 0;
  /// Writes the value at eased progress e (0 start, 1 end; Back eases go beyond).
  virtual void Apply(float e) = 0;

 private:
  double m_duration;
  double m_inverseDuration;
  bool m_relative = false;
  bool m_from = false;
  bool m_started = false;
};

}  // namespace fw
