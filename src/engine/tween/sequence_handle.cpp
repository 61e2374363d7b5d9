/*
 * Forwards the chained building calls to the Sequence behind the handle, and does nothing when
 * there is none or it has already started. For a tween argument, ownership moves from the manager
 * through TakeForSequence into the sequence.
 */
#include "engine/tween/sequence_handle.h"

#include "engine/core/assert.h"
#include "engine/tween/sequence.h"
#include "engine/tween/tween_manager.h"

namespace fw {
namespace {

// The cast gives null for a missing tween as well as for one that is not a sequence. The state is
// tested again after the assertion, so a late call is ignored even where assertions do not stop
// the program.
Sequence* EditableSequence(Tween* t) {
  auto* s = dynamic_cast<Sequence*>(t);
  if (!s) return nullptr;
  FW_ASSERT(s->editable(), "items go into a sequence before it starts playing");
  return s->editable() ? s : nullptr;
}

}  // namespace

SequenceHandle& SequenceHandle::Append(const TweenHandle& tween) {
  // The sequence is checked before the child is taken: in the other order, a sequence that refuses
  // items would leave the child out of the manager and destroyed.
  if (Sequence* s = EditableSequence(Find()))
    if (auto child = TweenManager::Current()->TakeForSequence(tween.handle())) s->Append(std::move(child));
  return *this;
}

SequenceHandle& SequenceHandle::Join(const TweenHandle& tween) {
  if (Sequence* s = EditableSequence(Find()))
    if (auto child = TweenManager::Current()->TakeForSequence(tween.handle())) s->Join(std::move(child));
  return *this;
}

SequenceHandle& SequenceHandle::Insert(float atSeconds, const TweenHandle& tween) {
  if (Sequence* s = EditableSequence(Find()))
    if (auto child = TweenManager::Current()->TakeForSequence(tween.handle())) s->Insert(atSeconds, std::move(child));
  return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
  if (Sequence* s = EditableSequence(Find())) s->AppendInterval(seconds);
  return *this;
}

SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> callback) {
  if (Sequence* s = EditableSequence(Find())) s->AppendCallback(std::move(callback));
  return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float atSeconds, std::function<void()> callback) {
  if (Sequence* s = EditableSequence(Find())) s->InsertCallback(atSeconds, std::move(callback));
  return *this;
}

}  // namespace fw
