/*
 * Owns the game objects and takes their components through Awake, OnEnable, Start, the per-frame
 * passes, OnDisable and OnDestroy. New components wait in m_added until MergeAdded folds them into
 * m_updateList, which is ordered by execution order and then serial. Removal nulls a slot instead
 * of shifting the list, so stored slots stay valid during a walk and a later compaction closes the
 * holes. Destroy just marks and queues; FlushDestroyed does the teardown. RunPendingStarts must
 * run before a pass if new components are to take part, because the passes skip whatever has not
 * started.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"

namespace fw {
namespace {
// Equal execution orders fall back to the serial: (order 0, serial 9) comes before (5, 2), which
// comes before (5, 7).
bool UpdateOrderLess(const Component* a, const Component* b) {
  int oa = a->Type().executionOrder, ob = b->Type().executionOrder;
  return oa != ob ? oa < ob : a->serial() < b->serial();
}
}  // namespace

World::World(Engine& engine) : m_engine(engine) {}

World::~World() {
  // Tear down in reverse creation order with the usual callbacks so components can release
  // what they hold. OnDestroy may create objects: go round until none is left.
  for (int pass = 0; pass < 16 && objectCount() > 0; ++pass)
    for (size_t i = m_objects.size(); i-- > 0;) {
      // A callback run by DestroyNow may have led to a compaction that shortened the list, so the
      // index is checked again.
      if (i >= m_objects.size()) continue;
      GameObject* o = m_objects[i].get();
      if (o && !o->transform().parent()) DestroyNow(o);
    }
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  // The slot is the object's index in m_objects, which lets ReleaseObject free it without a
  // search. CompactObjects has to keep it in step.
  raw->m_worldSlot = static_cast<uint32_t>(m_objects.size());
  m_objects.push_back(std::move(object));
  if (parent) {
    raw->m_transform.m_parent = parent;
    parent->m_children.push_back(&raw->m_transform);
    // A child made under a parent still in construction shares that state, so Register does not
    // activate its components yet.
    if (parent->gameObject()->m_constructing) raw->m_constructing = true;
  }
  return raw;
}

// The component joins m_added even while its object is under construction; only its activation is
// put off, until FinishConstruction.
void World::Register(Component* c) {
  c->m_addedSlot = static_cast<int32_t>(m_added.size());
  m_added.push_back(c);
  ++m_addedByType[&c->Type()];
  GameObject* go = c->gameObject();
  if (go->m_constructing) return;
  if (go->activeInHierarchy()) ActivateComponent(c);
}

// m_startQueued keeps a component from being queued twice. RunPendingStarts clears it on taking
// the entry, so a component turned away there can queue again. The queue holds a Ref because the
// component may be destroyed before its turn.
void World::QueueStart(Component* c) {
  if (c->m_startQueued || c->m_started) return;
  c->m_startQueued = true;
  m_startQueue.push_back(Ref<Component>(c));
}

// Awake runs once per component, OnEnable each time it becomes active and enabled. Both flags are
// set before their callback, so a callback that leads back here does not run it a second time.
void World::ActivateComponent(Component* c) {
  if (c->m_destroyRequested) return;
  if (!c->m_awoken) {
    c->m_awoken = true;
    CallGuarded(*c, "Awake", [c] { c->Awake(); });
  }
  // Awake may have disabled the component, requested its destruction or switched its object off,
  // so the state is read afresh here, and once more after OnEnable.
  if (c->m_enabled && !c->m_enabledCalled && !c->m_destroyRequested && c->gameObject()->activeInHierarchy()) {
    c->m_enabledCalled = true;
    CallGuarded(*c, "OnEnable", [c] { c->OnEnable(); });
  }
  // Only components that can start wait in the queue; one switched off joins it when it is
  // switched on, which always comes through here.
  if (!c->m_started && c->m_enabled && !c->m_destroyRequested && c->gameObject()->activeInHierarchy()) QueueStart(c);
}

// Pairs OnDisable with an earlier OnEnable through m_enabledCalled, then stops the component's
// routines. Disabling just the component goes through OnComponentEnabledChanged instead, which
// leaves the routines alone.
void World::DeactivateComponent(Component* c) {
  if (c->m_enabledCalled) {
    c->m_enabledCalled = false;
    CallGuarded(*c, "OnDisable", [c] { c->OnDisable(); });
  }
  m_engine.routines().StopAllFor(c->id());
}

// On an inactive or unfinished object nothing runs; ActivateComponent reads m_enabled once the
// object becomes active.
void World::OnComponentEnabledChanged(Component* c) {
  GameObject* go = c->gameObject();
  if (go->m_constructing || !go->activeInHierarchy()) return;
  if (c->m_enabled) {
    ActivateComponent(c);
  } else if (c->m_enabledCalled) {
    c->m_enabledCalled = false;
    CallGuarded(*c, "OnDisable", [c] { c->OnDisable(); });
  }
}

// Expects the object's active state to have changed already: the loop compares it with the wanted
// state before each component and gives up when they differ.
void World::PropagateActive(GameObject* object, bool active) {
  if (object->m_constructing) return;
  // Index loops: callbacks may add components or children while we walk.
  for (size_t i = 0; i < object->m_components.size(); ++i) {
    Component* c = object->m_components[i].get();
    if (active != object->activeInHierarchy()) return;  // a callback flipped it back
    if (active)
      ActivateComponent(c);
    else
      DeactivateComponent(c);
  }
  // A copy, since callbacks may change the child list during the walk. A child with its own switch
  // off was inactive before and stays so, hence its subtree is skipped.
  std::vector<Transform*> children = object->m_transform.children();
  for (Transform* child : children)
    if (child->gameObject()->m_activeSelf) PropagateActive(child->gameObject(), active);
}

void World::FinishConstruction(const std::vector<GameObject*>& objects) {
  // The flag is cleared on the whole batch before the first Awake, so an Awake that adds a
  // component to another object of the batch, or toggles it, gets the normal activation.
  for (GameObject* o : objects) o->m_constructing = false;
  // Awake may destroy objects of the same batch (the duplicate-singleton pattern): refs, so
  // that a later object's teardown is seen.
  std::vector<Ref<GameObject>> refs(objects.begin(), objects.end());
  for (const Ref<GameObject>& ref : refs) {
    GameObject* o = ref.Get();
    if (!o || !o->activeInHierarchy()) continue;
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      if (!o->activeInHierarchy()) break;
      ActivateComponent(o->m_components[i].get());
    }
  }
}

void World::AbandonConstruction(const std::vector<GameObject*>& objects) {
  // Decide the roots before freeing anything: destroying a parent frees its children, which
  // may come later in the list.
  std::unordered_set<const GameObject*> batch(objects.begin(), objects.end());
  std::vector<Ref<GameObject>> roots;
  for (GameObject* o : objects) {
    o->m_constructing = true;
    // With m_awoken cleared, DestroyNow skips OnDestroy. OnDisable still runs for a component
    // whose OnEnable did.
    for (auto& c : o->m_components) c->m_awoken = false;
    const Transform* parent = o->m_transform.parent();
    // An object whose parent is in the batch goes down with that parent; one placed under an
    // object outside the batch counts as a root here.
    if (!parent || !batch.count(parent->gameObject())) roots.push_back(Ref<GameObject>(o));
  }
  for (const Ref<GameObject>& r : roots)
    if (GameObject* o = r.Get()) DestroyNow(o);
}

// A delayed request leaves the object unmarked, so it lives on as usual until its time: Destroy(o,
// 2) at time 10 is stored with 12, and an undelayed Destroy can still overtake it. Without a delay
// the whole subtree is marked now, which hides it from passes and lookups, while the memory stays
// until FlushDestroyed. The stored time 0 counts as due at the next flush.
void World::Destroy(GameObject* object, float delaySeconds) {
  if (!object || object->m_destroyRequested) return;
  if (delaySeconds > 0) {
    m_pendingDestroy.push_back({Ref<GameObject>(object), {}, m_engine.time().time + delaySeconds});
    return;
  }
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  for (GameObject* o : subtree) o->m_destroyRequested = true;
  m_pendingDestroy.push_back({Ref<GameObject>(object), {}, 0});
}

void World::Destroy(Component* component) {
  if (!component || component->m_destroyRequested) return;
  component->m_destroyRequested = true;
  m_pendingDestroy.push_back({{}, Ref<Component>(component), 0});
}

// Frees the subtree before returning, so pointers into it are dead afterwards. During a pass that
// could free the very component whose callback is running, hence the assert.
void World::DestroyImmediate(GameObject* object) {
  if (!object || object->m_beingDestroyed) return;
  FW_ASSERT(!m_iterating, "DestroyImmediate during an update");
  DestroyNow(object);
}

// Appends breadth first, so a parent stands before its children. For A with children B and C, and
// D under B, the result is A, B, C, D; DestroyNow walks it backwards to free children first.
void World::CollectSubtree(GameObject* object, std::vector<GameObject*>& out) const {
  // Iterative: a hierarchy may be deep.
  size_t first = out.size();
  out.push_back(object);
  for (size_t i = first; i < out.size(); ++i)
    for (Transform* child : out[i]->m_transform.children()) out.push_back(child->gameObject());
}

// A slot of -1 means the component is not in that list. Entries are nulled rather than erased, so
// the slots stored in other components remain right.
void World::RemoveFromLists(Component* c) {
  if (c->m_updateSlot >= 0) {
    m_updateList[static_cast<size_t>(c->m_updateSlot)] = nullptr;
    c->m_updateSlot = -1;
    ++m_updateHoles;
  }
  if (c->m_addedSlot >= 0) {
    m_added[static_cast<size_t>(c->m_addedSlot)] = nullptr;
    c->m_addedSlot = -1;
    ++m_addedHoles;
  }
}

void World::ReleaseObject(GameObject* o) {
  for (auto& c : o->m_components) RemoveFromLists(c.get());
  // DestroyNow has already released the children, so these pointers are dead and must go before
  // the object itself is destroyed.
  o->m_transform.m_children.clear();
  size_t slot = o->m_worldSlot;
  FW_ASSERT(slot < m_objects.size() && m_objects[slot].get() == o, "object slot out of step");
  m_objects[slot].reset();
  ++m_objectHoles;
}

// Works in stages over the subtree: mark, detach, OnDisable throughout, OnDestroy throughout, then
// free. Since freeing comes last, an OnDestroy can still reach other components of the subtree.
// m_beingDestroyed makes a nested call for an object in it return at once.
void World::DestroyNow(GameObject* object) {
  if (object->m_beingDestroyed) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  for (GameObject* o : subtree) {
    o->m_destroyRequested = true;
    o->m_beingDestroyed = true;
  }
  object->m_transform.DetachFromParent();
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      Component* c = o->m_components[i].get();
      if (c->m_enabledCalled) {
        c->m_enabledCalled = false;
        CallGuarded(*c, "OnDisable", [c] { c->OnDisable(); });
      }
    }
  RoutineScheduler& routines = m_engine.routines();
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      Component* c = o->m_components[i].get();
      if (c->m_awoken) CallGuarded(*c, "OnDestroy", [c] { c->OnDestroy(); });
      // Done after OnDestroy so that routines started by that callback are caught too.
      routines.StopAllFor(*c);
      routines.CancelAllFor(*c);
    }
  // The callbacks may have put new children under the dying objects: they go with them.
  subtree.clear();
  CollectSubtree(object, subtree);
  for (GameObject* o : subtree) o->m_destroyRequested = o->m_beingDestroyed = true;
  // Children first so that no transform outlives its parent.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) ReleaseObject(*it);
}

void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (c->m_enabledCalled) {
    c->m_enabledCalled = false;
    CallGuarded(*c, "OnDisable", [c] { c->OnDisable(); });
  }
  if (c->m_awoken) CallGuarded(*c, "OnDestroy", [c] { c->OnDestroy(); });
  m_engine.routines().StopAllFor(*c);
  m_engine.routines().CancelAllFor(*c);
  // Must come before the erase, which destroys the owning pointer: the slots are read from the
  // component, and c dangles afterwards.
  RemoveFromLists(c);
  auto& comps = go->m_components;
  comps.erase(std::remove_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; }), comps.end());
}

// Waits until a quarter of the slots are holes: of 100 slots, 24 holes stay (96 < 100) and 25 are
// closed. Survivors keep their relative order, so the list remains in creation order.
void World::CompactObjects() {
  // Holes are cheap to skip; compact once they are a good share of the list.
  if (m_objectHoles == 0 || m_objectHoles * 4 < m_objects.size()) return;
  size_t out = 0;
  for (size_t i = 0; i < m_objects.size(); ++i) {
    if (!m_objects[i]) continue;
    if (out != i) m_objects[out] = std::move(m_objects[i]);
    m_objects[out]->m_worldSlot = static_cast<uint32_t>(out);
    ++out;
  }
  m_objects.resize(out);
  m_objectHoles = 0;
}

void World::FlushDestroyed() {
  if (m_pendingDestroy.empty()) return;
  double now = m_engine.time().time;
  // OnDestroy may destroy more; loop until quiet (bounded so a bad component cannot hang us).
  for (int round = 0; round < 16 && !m_pendingDestroy.empty(); ++round) {
    // Callbacks append to m_pendingDestroy, so the batch is swapped out first and new requests
    // fall to the next round.
    std::vector<PendingDestroy> pending;
    pending.swap(m_pendingDestroy);
    for (auto& p : pending) {
      if (p.at > now) {
        m_pendingDestroy.push_back(p);
        continue;
      }
      if (GameObject* o = p.object.Get()) {
        if (p.at > 0) {  // delayed request reaching its time
          std::vector<GameObject*> subtree;
          CollectSubtree(o, subtree);
          for (GameObject* s : subtree) s->m_destroyRequested = true;
        }
        DestroyNow(o);
      } else if (Component* c = p.component.Get()) {
        DestroyComponentNow(c);
      }
    }
    // What is left, if anything, is not due yet, and another round would only move it out and
    // back.
    if (std::all_of(m_pendingDestroy.begin(), m_pendingDestroy.end(), [now](auto& p) { return p.at > now; })) break;
  }
  CompactObjects();
}

void World::DestroySceneObjects() {
  // Refs, not pointers: a root's OnDestroy may destroy another root first. Objects still under
  // construction belong to the scene being built.
  std::vector<Ref<GameObject>> roots;
  // dontDestroyOnLoad is read on roots only; a child shares the fate of its root.
  for (auto& o : m_objects)
    if (o && !o->m_transform.parent() && !o->dontDestroyOnLoad && !o->m_constructing) roots.push_back(Ref<GameObject>(o.get()));
  for (const Ref<GameObject>& r : roots)
    if (GameObject* o = r.Get()) DestroyNow(o);
  CompactObjects();
}

// Dereferences each entry, so the list must be free of holes; MergeAdded sees to that before
// calling.
void World::RenumberUpdateList() {
  for (size_t i = 0; i < m_updateList.size(); ++i) m_updateList[i]->m_updateSlot = static_cast<int32_t>(i);
}

void World::MergeAdded() {
  bool changed = false;
  // Holes alone wait until they fill an eighth of the list: of 80 entries, 9 holes stay (72 < 80)
  // and 10 go. Additions or a changed order close them at once, because the comparisons and the
  // renumbering dereference the entries.
  if (m_updateHoles > 0 && (m_updateHoles * 8 >= m_updateList.size() || !m_added.empty() || m_orderDirty)) {
    m_updateList.erase(std::remove(m_updateList.begin(), m_updateList.end(), nullptr), m_updateList.end());
    m_updateHoles = 0;
    changed = true;
  }
  if (!m_added.empty()) {
    if (m_addedHoles > 0) m_added.erase(std::remove(m_added.begin(), m_added.end(), nullptr), m_added.end());
    for (Component* c : m_added) c->m_addedSlot = -1;
    // Sorting just the additions and merging them in spares a full sort when a few components join
    // a long list.
    std::sort(m_added.begin(), m_added.end(), UpdateOrderLess);
    size_t mid = m_updateList.size();
    m_updateList.insert(m_updateList.end(), m_added.begin(), m_added.end());
    std::inplace_merge(m_updateList.begin(), m_updateList.begin() + static_cast<std::ptrdiff_t>(mid), m_updateList.end(),
                       UpdateOrderLess);
    m_added.clear();
    m_addedHoles = 0;
    changed = true;
  }
  if (m_orderDirty) {
    std::stable_sort(m_updateList.begin(), m_updateList.end(), UpdateOrderLess);
    m_orderDirty = false;
    changed = true;
  }
  if (changed) {
    RenumberUpdateList();
    RebuildPassSlots();
  }
}

// --- per-frame passes (only the components that have the pass's callback) ---
void World::RebuildPassSlots() {
  for (auto& slots : m_passSlots) slots.clear();
  for (size_t i = 0; i < m_updateList.size(); ++i) {
    // The pass number is the bit position: a value of 5 puts the component in passes 0 and 2,
    // FixedUpdate and LateUpdate. The stored indexes point into m_updateList, so they must be
    // rebuilt whenever its entries move.
    uint8_t bits = m_updateList[i]->Type().frameCallbacks;
    for (size_t pass = 0; pass < m_passSlots.size(); ++pass)
      if (bits & (1u << pass)) m_passSlots[pass].push_back(static_cast<uint32_t>(i));
  }
}

template <class F>
void World::ForEachInPass(int pass, F&& f) {
  MergeAdded();
  m_iterating = true;
  // As ForEachUpdatable: additions wait in m_added, destructions leave holes in m_updateList.
  for (uint32_t slot : m_passSlots[static_cast<size_t>(pass)]) {
    Component* c = m_updateList[slot];
    // Checked right before the call, since a component visited earlier in the pass may have
    // destroyed or disabled this one or switched its object off.
    if (!c || !c->m_started || c->m_destroyRequested || !c->m_enabled) continue;
    if (c->gameObject()->isDestroyRequested() || !c->gameObject()->activeInHierarchy()) continue;
    f(c);
  }
  m_iterating = false;
}
// --- end of per-frame passes ---

void World::RunPendingStarts() {
  MergeAdded();
  CompactObjects();
  // Start may create components whose Start must also run before their first update.
  for (int round = 0; round < 16 && !m_startQueue.empty(); ++round) {
    m_startBatch.clear();
    // After the swap, components queued by a running Start land in m_startQueue and are taken in
    // the next round.
    m_startBatch.swap(m_startQueue);
    if (m_startBatch.size() > 1)
      std::stable_sort(m_startBatch.begin(), m_startBatch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
        Component *ca = a.Get(), *cb = b.Get();
        // Dead refs sort behind live ones, which keeps the ordering consistent without
        // dereferencing null.
        if (!ca || !cb) return ca != nullptr && cb == nullptr;
        return UpdateOrderLess(ca, cb);
      });
    bool ranAny = false;
    for (auto& ref : m_startBatch) {
      Component* c = ref.Get();
      if (!c) continue;
      c->m_startQueued = false;
      // An object destroyed before its first frame (a duplicate singleton in Awake) never starts.
      if (c->m_started || c->m_destroyRequested || c->gameObject()->isDestroyRequested()) continue;
      // Switched off again before its first frame: it queues again when switched on.
      if (!c->isActiveAndEnabled()) continue;
      c->m_started = true;
      CallGuarded(*c, "Start", [c] { c->Start(); });
      ranAny = true;
    }
    // If no Start ran, no callback could have queued anything new.
    if (!ranAny) break;
  }
}

// Serves the pause and focus broadcasts, which have no bit in frameCallbacks, so it walks the full
// list under the same skip rules as ForEachInPass.
template <class F>
void World::ForEachUpdatable(F&& f) {
  MergeAdded();
  m_iterating = true;
  // Components added during the pass wait in m_added, so the list does not move under us;
  // components destroyed during it leave holes.
  for (size_t i = 0; i < m_updateList.size(); ++i) {
    Component* c = m_updateList[i];
    if (!c || !c->m_started || c->m_destroyRequested || !c->m_enabled) continue;
    if (c->gameObject()->isDestroyRequested() || !c->gameObject()->activeInHierarchy()) continue;
    f(c);
  }
  m_iterating = false;
}

// The pass numbers here and below must match the bits of FrameCallback: pass 0 is 1, pass 1 is 2
// and pass 2 is 4.
void World::FixedUpdate() {
  ForEachInPass(0, [](Component* c) { CallGuarded(*c, "FixedUpdate", [c] { c->FixedUpdate(); }); });
}
void World::Update() {
  ForEachInPass(1, [](Component* c) { CallGuarded(*c, "Update", [c] { c->Update(); }); });
}
void World::LateUpdate() {
  ForEachInPass(2, [](Component* c) { CallGuarded(*c, "LateUpdate", [c] { c->LateUpdate(); }); });
}

void World::BroadcastPause(bool paused) {
  ForEachUpdatable([paused](Component* c) {
    CallGuarded(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  });
}
void World::BroadcastFocus(bool focused) {
  ForEachUpdatable([focused](Component* c) {
    CallGuarded(*c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
  });
}

// Includes inactive objects and those under construction. The pointers are not owning and hold
// only until the objects are torn down.
std::vector<GameObject*> World::AllObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objectCount());
  for (auto& o : m_objects)
    if (o && !o->isDestroyRequested()) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::Roots() const {
  std::vector<GameObject*> out;
  for (auto& o : m_objects)
    if (o && !o->isDestroyRequested() && !o->transform().parent()) out.push_back(o.get());
  return out;
}

// A path is split at its first slash: for "A/B/C" each active root named A is asked for "B/C", and
// a root without it does not end the search. A plain name matches at any depth, the earliest
// created object winning.
GameObject* World::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (auto& o : m_objects)
      if (o && !o->transform().parent() && o->name == rootName && o->activeInHierarchy() && !o->isDestroyRequested())
        if (Transform* t = o->transform().Find(nameOrPath.substr(slash + 1))) return t->gameObject();
    return nullptr;
  }
  for (auto& o : m_objects)
    if (o && o->name == nameOrPath && o->activeInHierarchy() && !o->isDestroyRequested()) return o.get();
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : m_objects)
    if (o && o->tag == tag && o->activeInHierarchy() && !o->isDestroyRequested()) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : m_objects)
    if (o && o->tag == tag && o->activeInHierarchy() && !o->isDestroyRequested()) out.push_back(o.get());
  return out;
}

}  // namespace fw
