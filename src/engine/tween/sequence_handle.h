#pragma once
#include <functional>

#include "engine/tween/basic_tween_handle.h"
#include "engine/tween/tween_handle.h"

namespace fw {

/// A handle to a sequence: a timeline of tweeners, intervals and callbacks played as one
/// tween. Build it before it starts playing (the frame it was created in); a tweener added
/// to it leaves the manager's top level and is driven by the sequence from then on.
///
///   auto seq = Tweens::Sequence();
///   seq.Append(Tweens::LocalRotate(icon, {0, 0, 20}, 0.5f))
///      .Join(Tweens::LocalMove(icon, up, 0.5f).SetEase(Ease::OutSine))
///      .AppendInterval(1)
///      .SetLoops(-1);
class SequenceHandle : public BasicTweenHandle<SequenceHandle> {
 public:
  using BasicTweenHandle::BasicTweenHandle;

  /// After everything added so far.
  SequenceHandle& Append(const TweenHandle& tween);
  /// At the start of the item added last (tweener, interval or callback).
  SequenceHandle& Join(const TweenHandle& tween);
  /// At a time (seconds from the sequence's start, its delay excluded).
  SequenceHandle& Insert(float atSeconds, const TweenHandle& tween);
  SequenceHandle& AppendInterval(float seconds);
  SequenceHandle& AppendCallback(std::function<void()> callback);
  SequenceHandle& InsertCallback(float atSeconds, std::function<void()> callback);

  operator TweenHandle() const { return TweenHandle(m_handle); }
};

}  // namespace fw
