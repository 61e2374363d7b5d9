/*
 * Owns the top-level tweens, advances them in AfterUpdate and carries out commands given by
 * handle, id or object. m_lookup maps handles to raw pointers and also covers tweens that moved
 * into a sequence, which the two lists no longer hold. Removal takes two steps: a kill marks the
 * tween and sets m_needsFlush, and Flush frees it at the end of an update, so a callback may kill
 * the very tween that is running it. Tweens created during an update wait in m_pending until then.
 */
#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <atomic>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/tween/sequence.h"
#include "engine/tween/tween_animation.h"

namespace fw {
namespace {

// Remembers the answer of Current(), which uses it only while its engine is still the current one.
// The destructor clears it so that it cannot dangle.
TweenManager* g_cached = nullptr;
// Process-wide, so that a handle kept from an earlier engine never finds a later tween.
std::atomic<uint64_t> g_nextHandle{1};

// A component stands for its whole game object. Null stays null, which the calls by id take as no
// restriction.
const Object* ScopeObject(const Object* scope) {
  if (auto* c = dynamic_cast<const Component*>(scope)) return c->gameObject();
  return scope;
}

}  // namespace

TweenManager::TweenManager(Engine& engine) : m_engine(engine) {}

TweenManager::~TweenManager() {
  if (g_cached == this) g_cached = nullptr;
}

TweenManager* TweenManager::Current() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  if (g_cached && &g_cached->m_engine == engine) return g_cached;
  g_cached = engine->GetSystem<TweenManager>();
  return g_cached;
}

uint64_t TweenManager::NextHandle() { return g_nextHandle.fetch_add(1); }

Tween& TweenManager::Add(std::unique_ptr<Tween> tween) {
  Tween& t = *tween;
  // Overwrites any ease set earlier, so a tween's own ease has to be set after Add.
  t.SetEase(m_defaultEase);
  // AfterUpdate skips this frame, so a new tween shows its first step on the next one.
  t.SetHoldFrame(m_engine.time().frameCount);
  m_lookup[t.handle()] = &t;
  (m_updating ? m_pending : m_tweens).push_back(std::move(tween));
  return t;
}

Tween* TweenManager::Find(uint64_t handle) const {
  auto it = m_lookup.find(handle);
  // A killed tween counts as gone, although it stays in memory until Flush.
  if (it == m_lookup.end() || it->second->killed()) return nullptr;
  return it->second;
}

std::unique_ptr<Tween> TweenManager::TakeForSequence(uint64_t handle) {
  Tween* t = Find(handle);
  FW_ASSERT(t, "only a live tween can go into a sequence");
  if (!t) return nullptr;
  // The sequence drives its children from position 0, so a tween that has moved, completed or
  // joined another sequence is refused.
  bool fresh = !t->isSequence() && !t->nested() && t->elapsed() == 0 && !t->complete();
  FW_ASSERT(fresh, "a sequence takes tweeners that have not started and are in no other sequence");
  if (!fresh) return nullptr;
  // Searches from the newest tween back, since one meant for a sequence was usually just created.
  // The m_lookup entry stays, so its handle still finds it.
  for (auto* list : {&m_pending, &m_tweens})
    for (auto it = list->rbegin(); it != list->rend(); ++it)
      if (it->get() == t) {
        std::unique_ptr<Tween> out = std::move(*it);  // leaves a null slot, swept by Flush
        out->MarkNested();
        m_needsFlush = true;
        return out;
      }
  return nullptr;
}

// Used when a target is gone: the tween is removed like a killed one, but onKill does not run.
void TweenManager::DropSilently(Tween& tween) {
  tween.MarkKilled();
  m_needsFlush = true;
}

void TweenManager::AfterCompletion(Tween& tween) {
  if (tween.complete() && !tween.killed() && tween.autoKill()) Kill(tween);
}

void TweenManager::Play(Tween& tween) {
  if (tween.nested() || tween.killed()) return;
  // This does not revive a completed tween, which AfterUpdate skips until it is rewound or
  // restarted.
  tween.SetPlaying(true);
}

void TweenManager::Pause(Tween& tween) {
  if (tween.nested() || tween.killed()) return;
  tween.SetPlaying(false);
}

void TweenManager::Restart(Tween& tween) {
  if (tween.nested() || tween.killed()) return;
  if (!tween.Rewind()) return DropSilently(tween);
  tween.SetPlaying(true);
  // Holds the restarted tween at its start for the rest of this frame, as for a new one.
  tween.SetHoldFrame(m_engine.time().frameCount);
}

void TweenManager::Rewind(Tween& tween) {
  if (tween.nested() || tween.killed()) return;
  if (!tween.Rewind()) return DropSilently(tween);
  tween.SetPlaying(false);
}

void TweenManager::Complete(Tween& tween) {
  if (tween.nested() || tween.killed() || tween.complete()) return;
  bool endless = tween.EffectiveLoops() < 0;
  // An endless tween ends with the loop it is in: played as if that were its last.
  if (endless) tween.SetLoops(tween.completedLoops() + 1, tween.loopType());
  bool alive = tween.Goto(tween.FullDuration());
  if (endless) tween.SetLoops(-1, tween.loopType());
  if (!alive) return DropSilently(tween);
  if (tween.killed()) return;
  // Does nothing if Goto has already completed the tween, so onComplete fires once.
  tween.ForceComplete();
  AfterCompletion(tween);
}

void TweenManager::Kill(Tween& tween, bool complete) {
  if (tween.nested() || tween.killed()) return;
  if (complete) {
    bool autoKill = tween.autoKill();
    // Auto-kill is off meanwhile, so that Complete leaves the removal to the code below. The tween
    // can still come back killed, by a callback or a lost target, and then there is nothing left
    // to do.
    tween.SetAutoKill(false);
    Complete(tween);
    tween.SetAutoKill(autoKill);
    if (tween.killed()) return;
  }
  // Marked before onKill runs, so a Kill of the same tween from inside that callback returns at
  // once.
  tween.MarkKilled();
  m_needsFlush = true;
  if (auto& onKill = tween.callbacks().onKill) onKill();
}

void TweenManager::AfterUpdate() {
  const Time& time = m_engine.time();
  const double scaled = time.deltaTime;
  // The cap keeps a long stall from skipping through tweens that ignore the time scale: with a
  // maximum of 0.1 s, a 3 s stall moves them by 0.1 s.
  const double unscaled = std::min(time.unscaledDeltaTime, time.maximumDeltaTime);
  m_updating = true;
  // New tweens go to m_pending meanwhile, so the vector does not grow under the loop.
  for (size_t i = 0; i < m_tweens.size(); ++i) {
    Tween* t = m_tweens[i].get();
    if (!t || t->killed()) continue;
    // Checked before the playing test, so paused and completed tweens are dropped as well once
    // their target is gone.
    if (!t->TargetsAlive()) {
      DropSilently(*t);
      continue;
    }
    if (!t->playing() || t->complete() || t->holdFrame() == time.frameCount) continue;
    double dt = t->ignoreTimeScale() ? unscaled : scaled;
    // With a time scale of 0, scaled tweens stand still and their onUpdate does not fire.
    if (dt <= 0) continue;
    if (!t->Goto(t->elapsed() + dt)) {
      DropSilently(*t);
      continue;
    }
    AfterCompletion(*t);
  }
  m_updating = false;
  if (m_needsFlush || !m_pending.empty()) Flush();
}

void TweenManager::Flush() {
  m_needsFlush = false;
  for (auto& t : m_pending) m_tweens.push_back(std::move(t));
  m_pending.clear();
  auto gone = [this](std::unique_ptr<Tween>& t) {
    if (!t) return true;  // moved into a sequence
    if (!t->killed()) return false;
    // The sequence owns its children, so their lookup entries must go with it or they would point
    // to freed tweens.
    if (auto* s = dynamic_cast<Sequence*>(t.get())) s->ForEachTween([this](Tween& child) { m_lookup.erase(child.handle()); });
    m_lookup.erase(t->handle());
    return true;
  };
  m_tweens.erase(std::remove_if(m_tweens.begin(), m_tweens.end(), gone), m_tweens.end());
}

template <class F>
int TweenManager::ForEachMatching(std::string_view id, const Object* scope, F&& f) {
  scope = ScopeObject(scope);
  // Collect first: the calls may run callbacks that create or kill tweens.
  std::vector<uint64_t> handles;
  for (auto* list : {&m_tweens, &m_pending})
    for (auto& t : *list)
      if (t && !t->killed() && t->id() == id && (!scope || t->BelongsTo(scope))) handles.push_back(t->handle());
  int count = 0;
  // Looking each handle up again skips tweens that an earlier call in this loop has killed; they
  // are not counted.
  for (uint64_t h : handles)
    if (Tween* t = Find(h)) {
      f(*t);
      ++count;
    }
  return count;
}

int TweenManager::Play(std::string_view id, const Object* scope) {
  return ForEachMatching(id, scope, [this](Tween& t) { Play(t); });
}

int TweenManager::Pause(std::string_view id, const Object* scope) {
  return ForEachMatching(id, scope, [this](Tween& t) { Pause(t); });
}

int TweenManager::Restart(std::string_view id, const Object* scope) {
  scope = ScopeObject(scope);
  // A copy, because building a tween can run code that registers or unregisters animations.
  std::vector<Ref<TweenAnimation>> animations = m_animations;
  for (auto& ref : animations) {
    TweenAnimation* a = ref.Get();
    if (!a || a->tweenId != id || a->tween().IsActive()) continue;
    if (scope && a->gameObject() != scope && a->target.Get() != scope) continue;
    // Builds tweens that were killed or auto-killed, so the pass below finds them too and starts
    // them even when autoPlay is off.
    a->EnsureTween();
  }
  return ForEachMatching(id, scope, [this](Tween& t) { Restart(t); });
}

int TweenManager::Rewind(std::string_view id, const Object* scope) {
  return ForEachMatching(id, scope, [this](Tween& t) { Rewind(t); });
}

int TweenManager::Complete(std::string_view id, const Object* scope) {
  return ForEachMatching(id, scope, [this](Tween& t) { Complete(t); });
}

int TweenManager::Kill(std::string_view id, bool complete, const Object* scope) {
  return ForEachMatching(id, scope, [this, complete](Tween& t) { Kill(t, complete); });
}

int TweenManager::KillTweensOf(const Object* scope, bool complete) {
  scope = ScopeObject(scope);
  // Unlike the calls by id, no object here means no tweens, not all of them.
  if (!scope) return 0;
  std::vector<uint64_t> handles;
  for (auto* list : {&m_tweens, &m_pending})
    for (auto& t : *list)
      if (t && !t->killed() && t->BelongsTo(scope)) handles.push_back(t->handle());
  int count = 0;
  for (uint64_t h : handles)
    if (Tween* t = Find(h)) {
      Kill(*t, complete);
      ++count;
    }
  return count;
}

bool TweenManager::IsPlaying(std::string_view id) const {
  for (auto* list : {&m_tweens, &m_pending})
    for (auto& t : *list)
      if (t && !t->killed() && t->id() == id && t->playing() && !t->complete()) return true;
  return false;
}

size_t TweenManager::ActiveCount() const {
  size_t n = 0;
  for (auto* list : {&m_tweens, &m_pending})
    for (auto& t : *list)
      if (t && !t->killed()) ++n;
  return n;
}

void TweenManager::RegisterAnimation(TweenAnimation* animation) {
  // Clears out references to destroyed components while the list is being changed anyway.
  std::erase_if(m_animations, [](const Ref<TweenAnimation>& r) { return !r.IsValid(); });
  m_animations.push_back(Ref<TweenAnimation>(animation));
}

void TweenManager::UnregisterAnimation(TweenAnimation* animation) {
  std::erase_if(m_animations, [animation](const Ref<TweenAnimation>& r) {
    TweenAnimation* a = r.Get();
    return !a || a == animation;
  });
}

// The engine takes ownership. This has to run before any TweenAnimation awakes, since Awake builds
// nothing without a manager.
TweenManager& AddTweenSystem(Engine& engine) {
  FW_ASSERT(!engine.GetSystem<TweenManager>(), "the engine already has a TweenManager");
  return *engine.AddSystem(std::make_unique<TweenManager>(engine));
}

}  // namespace fw
