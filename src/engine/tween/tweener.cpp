/*
 * Turns an absolute position, delay and loops included, into an eased progress that the subclass
 * writes through Apply. The first Goto past the delay captures the start and end values through
 * Startup, unless SetFrom has already done so. Callbacks then fire in the order start, update,
 * step, complete, and Rewind resets the position but keeps the captured values.
 */
#include "engine/tween/tweener.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fw {

bool Tweener::SetFrom() {
  if (m_started) return true;
  if (!TargetsAlive()) return false;
  m_from = true;
  Startup(true, m_relative);
  m_started = true;
  Apply(0);
  return true;
}

bool Tweener::Goto(double position) {
  // The hot path of every update: kept free of virtual calls and libm.
  const bool instant = m_duration <= kTweenEpsilon;
  // Zero loops play once, and so does an endless tween of no length, which can therefore complete.
  const int loops = m_loops < 0 ? (instant ? 1 : -1) : (m_loops < 1 ? 1 : m_loops);
  const double full = loops < 0 ? std::numeric_limits<double>::infinity() : m_delay + m_duration * loops;
  if (position < 0) position = 0;
  if (position >= full - kTweenEpsilon) position = full;

  if (position < m_delay - kTweenEpsilon) {
    // Only a sequence playing backwards (or a rewind) gets here after the start.
    if (m_started && position < m_elapsed) {
      if (!TargetsAlive()) return false;
      Apply(0);
    }
    m_elapsed = position;
    m_loopsDone = 0;
    m_complete = false;
    return true;
  }

  if (!TargetsAlive()) return false;
  if (!m_started) {
    Startup(m_from, m_relative);
    m_started = true;
  }
  if (!m_startFired) {
    m_startFired = true;
    if (!Fire(m_callbacks.onStart)) return true;
    if (!TargetsAlive()) return false;
  }

  const bool atEnd = loops > 0 && position >= full;
  int64_t loop = 0;
  double progress = 1;
  int completed = 0;
  if (instant || atEnd) {
    // The last loop's index picks the final direction: a Yoyo of 2 loops ends on loop 1, played
    // backwards, at the start value.
    loop = loops > 0 ? loops - 1 : 0;
    completed = loops > 0 ? loops : 1;
  } else {
    const double t = position - m_delay;
    // With delay 0.5, duration 1 and 3 loops, position 2.75 gives t 2.25, loop 2 and progress
    // 0.25. The epsilon counts a t just short of a boundary as the next loop, and max then stops
    // progress going negative.
    loop = static_cast<int64_t>((t + kTweenEpsilon) * m_inverseDuration);
    progress = std::max(0.0, t - static_cast<double>(loop) * m_duration) * m_inverseDuration;
    if (progress > 1) progress = 1;
    completed = static_cast<int>(loop);
  }
  const bool forward = m_loopType == LoopType::Restart || (loop & 1) == 0;
  const double u = forward ? progress : 1.0 - progress;
  // Exact ends: an ease evaluated in floats can miss 1 by an ulp.
  Apply(u <= 0 ? 0.0f : u >= 1 ? 1.0f : EvaluateEase(m_ease, static_cast<float>(u)));
  m_elapsed = position;
  if (m_callbacks.onUpdate && !Fire(m_callbacks.onUpdate)) return true;

  // Lowering the count lets loops that are played again fire onStepComplete again.
  if (completed < m_loopsDone) m_loopsDone = completed;  // moved backwards
  while (m_loopsDone < completed) {
    ++m_loopsDone;
    if (!Fire(m_callbacks.onStepComplete)) return true;
  }
  if (atEnd || (instant && loops > 0)) {
    if (!m_complete) {
      m_complete = true;
      Fire(m_callbacks.onComplete);
    }
  } else {
    m_complete = false;
  }
  return true;
}

bool Tweener::Rewind() {
  if (m_started) {
    if (!TargetsAlive()) return false;
    Apply(0);
  }
  m_elapsed = 0;
  m_loopsDone = 0;
  m_complete = false;
  m_startFired = false;
  return true;
}

}  // namespace fw
