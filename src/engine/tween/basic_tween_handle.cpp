/*
 * Forwards every call on a handle to the tween it names. The id is looked up afresh through Find
 * each time and no pointer is kept, so a handle may outlive its tween. Settings go straight to the
 * tween and return the derived handle for chaining, while control calls go through the manager.
 * Queries fall back to false or zero when the lookup fails.
 */
#include "engine/tween/basic_tween_handle.h"

#include "engine/tween/sequence_handle.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_handle.h"
#include "engine/tween/tween_manager.h"

namespace fw {

template <class Self>
Tween* BasicTweenHandle<Self>::Find() const {
  // Id 0 is the default-constructed handle and names no tween. The manager may also be absent,
  // which reads the same as a tween that is gone.
  if (m_handle == 0) return nullptr;
  TweenManager* manager = TweenManager::Current();
  return manager ? manager->Find(m_handle) : nullptr;
}

template <class Self>
Self& BasicTweenHandle<Self>::SetId(std::string id) {
  // Returning self() even when nothing was found lets a chain run to its end on a dead handle.
  if (Tween* t = Find()) t->SetId(std::move(id));
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetEase(Ease ease) {
  if (Tween* t = Find()) t->SetEase(ease);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetDelay(float seconds) {
  if (Tween* t = Find()) t->SetDelay(seconds);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetLoops(int loops, LoopType type) {
  if (Tween* t = Find()) t->SetLoops(loops, type);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetTarget(Ref<Object> target) {
  if (Tween* t = Find()) t->SetTarget(target);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetLink(Ref<Object> owner) {
  if (Tween* t = Find()) t->SetLink(owner);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetAutoKill(bool autoKill) {
  if (Tween* t = Find()) t->SetAutoKill(autoKill);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetUpdate(bool ignoreTimeScale) {
  if (Tween* t = Find()) t->SetIgnoreTimeScale(ignoreTimeScale);
  return self();
}

// Each callback slot holds one function: setting it again replaces the earlier one, and an empty
// function clears it. The other callback setters work the same way.
template <class Self>
Self& BasicTweenHandle<Self>::OnStart(std::function<void()> callback) {
  if (Tween* t = Find()) t->callbacks().onStart = std::move(callback);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnUpdate(std::function<void()> callback) {
  if (Tween* t = Find()) t->callbacks().onUpdate = std::move(callback);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnStepComplete(std::function<void()> callback) {
  if (Tween* t = Find()) t->callbacks().onStepComplete = std::move(callback);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnComplete(std::function<void()> callback) {
  if (Tween* t = Find()) t->callbacks().onComplete = std::move(callback);
  return self();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnKill(std::function<void()> callback) {
  if (Tween* t = Find()) t->callbacks().onKill = std::move(callback);
  return self();
}

template <class Self>
void BasicTweenHandle<Self>::Play() {
  // Current() needs no null check here, because Find returns a tween only when there is a manager.
  if (Tween* t = Find()) TweenManager::Current()->Play(*t);
}

template <class Self>
void BasicTweenHandle<Self>::Pause() {
  if (Tween* t = Find()) TweenManager::Current()->Pause(*t);
}

template <class Self>
void BasicTweenHandle<Self>::TogglePause() {
  if (Tween* t = Find()) {
    // This looks at the playing flag alone, whereas IsPlaying also requires that the tween has not
    // completed.
    if (t->playing()) TweenManager::Current()->Pause(*t);
    else TweenManager::Current()->Play(*t);
  }
}

template <class Self>
void BasicTweenHandle<Self>::Restart() {
  if (Tween* t = Find()) TweenManager::Current()->Restart(*t);
}

template <class Self>
void BasicTweenHandle<Self>::Rewind() {
  if (Tween* t = Find()) TweenManager::Current()->Rewind(*t);
}

template <class Self>
void BasicTweenHandle<Self>::Complete() {
  if (Tween* t = Find()) TweenManager::Current()->Complete(*t);
}

// The complete flag is passed on to the manager, which needs the tween still alive to finish it
// first.
template <class Self>
void BasicTweenHandle<Self>::Kill(bool complete) {
  if (Tween* t = Find()) TweenManager::Current()->Kill(*t, complete);
}

template <class Self>
bool BasicTweenHandle<Self>::IsActive() const {
  // Existence is the whole test, so a paused or completed tween that the manager still holds
  // counts as active.
  return Find() != nullptr;
}

template <class Self>
bool BasicTweenHandle<Self>::IsPlaying() const {
  Tween* t = Find();
  // A completed tween that was kept can still have its playing flag set, so completion is tested
  // separately.
  return t && t->playing() && !t->complete();
}

template <class Self>
bool BasicTweenHandle<Self>::IsComplete() const {
  Tween* t = Find();
  return t && t->complete();
}

template <class Self>
double BasicTweenHandle<Self>::Elapsed() const {
  Tween* t = Find();
  return t ? t->elapsed() : 0.0;
}

template <class Self>
double BasicTweenHandle<Self>::Duration(bool includeLoops) const {
  Tween* t = Find();
  if (!t) return 0.0;
  // With a 0.25 s delay and two loops of 0.5 s, the full duration is 1.25 s and one loop is 0.5 s.
  return includeLoops ? t->FullDuration() : t->LoopDuration();
}

template <class Self>
int BasicTweenHandle<Self>::CompletedLoops() const {
  Tween* t = Find();
  return t ? t->completedLoops() : 0;
}

// The member bodies live in this source file, so they must be instantiated here for each handle
// type. A new type deriving from BasicTweenHandle needs its own line, or its calls fail to link.
template class BasicTweenHandle<TweenHandle>;
template class BasicTweenHandle<SequenceHandle>;

}  // namespace fw
