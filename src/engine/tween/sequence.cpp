/*
 * Plays a list of timed items as one tween. The adding calls fill m_items and stretch m_duration
 * until the sequence starts; from then on Goto cuts a move into stretches of single loops and
 * hands them to Sweep, which positions the child tweens and runs the callbacks between them. A
 * false result from Goto, Sweep or a rewind means a target is gone, while a kill from inside a
 * callback ends the work with true and leaves m_killed set for the caller to check.
 */
#include "engine/tween/sequence.h"

#include <algorithm>

#include "engine/core/assert.h"

namespace fw {
namespace {
// One update crosses at most this many loops; the rest of a huge step is dropped.
constexpr int kMaxLoopsPerUpdate = 1000;
}  // namespace

void Sequence::Add(double at, std::unique_ptr<Tween> tween, Callback callback) {
  FW_ASSERT(editable(), "a sequence cannot change once it has started");
  if (at < 0) at = 0;
  double end = at;
  if (tween) {
    FW_ASSERT(!tween->isSequence(), "sequences do not nest");
    // An endless child would make its FullDuration, and with it m_duration, infinite, so it is cut
    // to one loop even where the assertion does not stop the program.
    if (tween->EffectiveLoops() < 0) {
      FW_ASSERT(false, "a tween with endless loops cannot go into a sequence");
      tween->SetLoops(1, tween->loopType());
    }
    end = at + tween->FullDuration();
  }
  // upper_bound places the item after those with an equal start, which keeps them in the order
  // added. Sweep's early break relies on this sorting.
  auto pos = std::upper_bound(m_items.begin(), m_items.end(), at, [](double t, const Item& i) { return t < i.start; });
  m_items.insert(pos, Item{at, std::move(tween), std::move(callback), false});
  // The maximum matters for overlapping items: a 0.5 s tween at 0 joined by a 0.8 s one gives 0.8,
  // and the next Append starts there.
  m_duration = std::max(m_duration, end);
  m_lastStart = at;
}

void Sequence::Append(std::unique_ptr<Tween> tween) { Add(m_duration, std::move(tween), {}); }
void Sequence::Join(std::unique_ptr<Tween> tween) { Add(m_lastStart, std::move(tween), {}); }
void Sequence::Insert(double at, std::unique_ptr<Tween> tween) { Add(at, std::move(tween), {}); }
void Sequence::AppendCallback(Callback callback) { Add(m_duration, nullptr, std::move(callback)); }
void Sequence::InsertCallback(double at, Callback callback) { Add(at, nullptr, std::move(callback)); }

void Sequence::AppendInterval(double seconds) {
  FW_ASSERT(editable(), "a sequence cannot change once it has started");
  // Set before the duration grows, so a Join after the interval starts where the pause begins, not
  // where it ends.
  m_lastStart = m_duration;
  if (seconds > 0) m_duration += seconds;
}

void Sequence::ResetCallbacks() {
  for (auto& item : m_items) item.fired = false;
}

bool Sequence::RewindItems() {
  // Latest first, so that where two items drive one property the earliest start value wins.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    if (it->tween && !it->tween->Rewind()) return false;
  return true;
}

bool Sequence::Rewind() {
  if (!RewindItems()) return false;
  ResetCallbacks();
  m_elapsed = 0;
  m_loop = 0;
  m_loopsDone = 0;
  m_complete = false;
  m_startFired = false;
  return true;
}

bool Sequence::Sweep(double a, double b, bool forward) {
  if (forward) {
    for (auto& item : m_items) {
      if (item.start > b + kTweenEpsilon) break;
      if (!item.tween) {
        if (!item.fired) {
          item.fired = true;
          if (!Fire(item.callback)) return true;
        }
        continue;
      }
      double span = item.tween->FullDuration();
      if (item.start + span < a - kTweenEpsilon) continue;  // finished in an earlier update
      if (!item.tween->Goto(std::clamp(b - item.start, 0.0, span))) return false;
      if (m_killed) return true;
    }
    return true;
  }
  // With a duration of 2, a = 0.5 and b = 0.8 run from 1.5 down to 1.2: a callback at 1.3 fires,
  // and a tween that starts at 1 goes to its own position 0.2.
  const double hi = m_duration - a;
  const double lo = m_duration - b;
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    Item& item = *it;
    if (item.start > hi + kTweenEpsilon) continue;  // already back at its start
    if (!item.tween) {
      if (!item.fired && item.start >= lo - kTweenEpsilon) {
        item.fired = true;
        if (!Fire(item.callback)) return true;
      }
      continue;
    }
    double span = item.tween->FullDuration();
    if (item.start + span < lo - kTweenEpsilon) continue;  // not reached yet on the way back
    if (!item.tween->Goto(std::clamp(lo - item.start, 0.0, span))) return false;
    if (m_killed) return true;
  }
  return true;
}

bool Sequence::Goto(double position) {
  // An earlier position is reached by rewinding to 0 and playing forward again, so callbacks on
  // the way fire once more.
  if (position < m_elapsed && !Rewind()) return false;
  const double full = FullDuration();
  if (position < 0) position = 0;
  if (position >= full - kTweenEpsilon) position = full;
  if (position < m_delay - kTweenEpsilon) {
    m_elapsed = position;
    return true;
  }
  if (!TargetsAlive()) return false;
  if (!m_startFired) {
    m_startFired = true;
    if (!Fire(m_callbacks.onStart)) return true;
  }

  const int loops = EffectiveLoops();
  const double d = m_duration;
  if (d <= kTweenEpsilon) {
    // Only callbacks (or nothing): everything happens at once.
    if (!Sweep(0, 0, true)) return false;
    if (m_killed) return true;
    m_elapsed = position;
    m_loopsDone = loops;
    if (!Fire(m_callbacks.onUpdate) || !Fire(m_callbacks.onStepComplete)) return true;
    ForceComplete();
    return true;
  }

  const double t = position - m_delay;
  for (int crossed = 0;; ++crossed) {
    // With a duration of 2, a delay of 0.5 and a move from 2.3 to 3, the first pass sweeps 1.8 to
    // 2 and ends loop 0; the second sweeps 0 to 0.5 of loop 1.
    const double loopStart = m_loop * d;
    const double a = std::clamp(m_elapsed - m_delay - loopStart, 0.0, d);
    const double b = std::clamp(t - loopStart, a, d);
    const bool forward = m_loopType == LoopType::Restart || m_loop % 2 == 0;
    if (!Sweep(a, b, forward)) return false;
    if (m_killed) return true;
    if (b < d - kTweenEpsilon) {
      m_elapsed = position;
      break;
    }
    // The loop ended.
    ++m_loopsDone;
    m_elapsed = m_delay + loopStart + d;
    if (!Fire(m_callbacks.onStepComplete)) return true;
    if (loops > 0 && m_loopsDone >= loops) {
      m_elapsed = full;
      if (!Fire(m_callbacks.onUpdate)) return true;
      ForceComplete();
      return true;
    }
    ++m_loop;
    // Callbacks may fire again in the new loop. Yoyo skips the rewind, since its next loop starts
    // from the values this one ended on.
    ResetCallbacks();
    if (m_loopType == LoopType::Restart && !RewindItems()) return false;
    if (t - m_loop * d <= kTweenEpsilon || crossed >= kMaxLoopsPerUpdate) {
      // At a loop boundary or at the crossing limit the clock stops at the new loop's start, so
      // time dropped by the limit is not caught up later.
      m_elapsed = std::max(m_elapsed, std::min(position, m_delay + m_loop * d));
      break;
    }
  }
  Fire(m_callbacks.onUpdate);
  return true;
}

}  // namespace fw
