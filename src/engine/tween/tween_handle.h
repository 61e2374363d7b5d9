#pragma once
#include "engine/tween/basic_tween_handle.h"

namespace fw {

/// A handle to one tweener (one property tween). See BasicTweenHandle for the shared calls.
class TweenHandle : public BasicTweenHandle<TweenHandle> {
 public:
  using BasicTweenHandle::BasicTweenHandle;

  /// The end value is an offset from the start value.
  TweenHandle& SetRelative(bool relative = true);
  /// Plays from the given end value to the property's current value: the property jumps to
  /// the given value now. Call it right after creating the tween (after SetRelative if any).
  TweenHandle& From();
};

}  // namespace fw
