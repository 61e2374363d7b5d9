/*
 * Works out a tween's length and ownership from its settings, for tweeners and sequences alike.
 */
#include "engine/tween/tween.h"

#include <limits>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace fw {

int Tween::EffectiveLoops() const {
  // An endless tween of no duration would never get past its first instant, so it counts as one
  // loop.
  if (m_loops < 0) return LoopDuration() <= kTweenEpsilon ? 1 : -1;
  return m_loops < 1 ? 1 : m_loops;
}

double Tween::FullDuration() const {
  int loops = EffectiveLoops();
  if (loops < 0) return std::numeric_limits<double>::infinity();
  // A delay of 0.5 and three loops of 2 s give 6.5.
  return m_delay + LoopDuration() * loops;
}

bool Tween::BelongsTo(const Object* object) const {
  if (!object) return false;
  auto matches = [object](const Ref<Object>& ref) {
    const Object* o = ref.Get();
    if (!o) return false;
    if (o == object) return true;
    auto* c = dynamic_cast<const Component*>(o);
    return c && c->gameObject() == object;
  };
  return (m_hasTarget && matches(m_target)) || (m_hasLink && matches(m_link));
}

void Tween::ForceComplete() {
  if (m_complete) return;
  // Set before the callback, so that completing the tween again from inside onComplete returns at
  // once.
  m_complete = true;
  Fire(m_callbacks.onComplete);
}

}  // namespace fw
