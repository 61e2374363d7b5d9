/*
 * Both calls affect tweeners alone: for a sequence or a missing tween the cast gives null, and the
 * handle is returned unchanged.
 */
#include "engine/tween/tween_handle.h"

#include "engine/tween/tweener.h"

namespace fw {

TweenHandle& TweenHandle::SetRelative(bool relative) {
  if (auto* t = dynamic_cast<Tweener*>(Find())) t->SetRelative(relative);
  return *this;
}

TweenHandle& TweenHandle::From() {
  if (auto* t = dynamic_cast<Tweener*>(Find())) t->SetFrom();
  return *this;
}

}  // namespace fw
