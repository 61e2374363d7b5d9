#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"

namespace fw {
namespace {
bool UpdateOrderLess(const Component* a, const Component* b) {
  int oa = a->Type().executionOrder, ob = b->Type().executionOrder;
  return oa != ob ? oa < ob : a->serial() < b->serial();
}
}  // namespace

World::World(Engine& engine) : m_engine(engine) {}

World::~World() {
  // Tear down in reverse creation order with the usual callbacks so components can release
  // what they hold.
  while (!m_objects.empty()) {
    GameObject* root = nullptr;
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
      if (!(*it)->transform().parent()) {
        root = it->get();
        break;
      }
    if (!root) break;
    DestroyNow(root);
  }
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  m_objects.push_back(std::move(object));
  if (parent) {
    raw->m_transform.m_parent = parent;
    parent->m_children.push_back(&raw->m_transform);
    if (parent->gameObject()->m_constructing) raw->m_constructing = true;
  }
  return raw;
}

void World::Register(Component* c) {
  m_added.push_back(c);
  c->m_inUpdateList = true;
  GameObject* go = c->gameObject();
  if (go->m_constructing) return;
  if (go->activeInHierarchy()) ActivateComponent(c);
}

void World::ActivateComponent(Component* c) {
  if (c->m_destroyRequested) return;
  if (!c->m_awoken) {
    c->m_awoken = true;
    c->Awake();
    m_startQueue.push_back(Ref<Component>(c));
  }
  if (c->m_enabled && !c->m_enabledCalled && !c->m_destroyRequested && c->gameObject()->activeInHierarchy()) {
    c->m_enabledCalled = true;
    c->OnEnable();
  }
}

void World::DeactivateComponent(Component* c) {
  if (c->m_enabledCalled) {
    c->m_enabledCalled = false;
    c->OnDisable();
  }
  m_engine.routines().StopAllFor(c->id());
}

void World::OnComponentEnabledChanged(Component* c) {
  GameObject* go = c->gameObject();
  if (go->m_constructing || !go->activeInHierarchy()) return;
  if (c->m_enabled) {
    ActivateComponent(c);
  } else if (c->m_enabledCalled) {
    c->m_enabledCalled = false;
    c->OnDisable();
  }
}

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
  std::vector<Transform*> children = object->m_transform.children();
  for (Transform* child : children)
    if (child->gameObject()->m_activeSelf) PropagateActive(child->gameObject(), active);
}

void World::FinishConstruction(const std::vector<GameObject*>& objects) {
  for (GameObject* o : objects) o->m_constructing = false;
  for (GameObject* o : objects) {
    if (!o->activeInHierarchy()) continue;
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      if (!o->activeInHierarchy()) break;
      ActivateComponent(o->m_components[i].get());
    }
  }
}

void World::AbandonConstruction(const std::vector<GameObject*>& objects) {
  std::vector<GameObject*> all;
  for (GameObject* o : objects) {
    o->m_constructing = true;
    for (auto& c : o->m_components) c->m_awoken = false;
  }
  for (GameObject* o : objects)
    if (!o->m_transform.parent() || std::find(objects.begin(), objects.end(), o->m_transform.parent()->gameObject()) == objects.end())
      DestroyNow(o);
}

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

void World::DestroyImmediate(GameObject* object) {
  if (!object) return;
  FW_ASSERT(!m_iterating, "DestroyImmediate during an update");
  DestroyNow(object);
}

void World::CollectSubtree(GameObject* object, std::vector<GameObject*>& out) const {
  out.push_back(object);
  for (Transform* child : object->m_transform.children()) CollectSubtree(child->gameObject(), out);
}

void World::DestroyNow(GameObject* object) {
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  for (GameObject* o : subtree) o->m_destroyRequested = true;
  object->m_transform.DetachFromParent();
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      Component* c = o->m_components[i].get();
      if (c->m_enabledCalled) {
        c->m_enabledCalled = false;
        c->OnDisable();
      }
    }
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->m_components.size(); ++i) {
      Component* c = o->m_components[i].get();
      if (c->m_awoken) c->OnDestroy();
      m_engine.routines().StopAllFor(c->id());
      m_engine.routines().CancelInvoke(c->id(), {});
    }
  // Children first so that no transform outlives its parent.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* o = *it;
    for (auto& c : o->m_components) {
      auto rm = [&](std::vector<Component*>& v) { v.erase(std::remove(v.begin(), v.end(), c.get()), v.end()); };
      rm(m_updateList);
      rm(m_added);
    }
    o->m_transform.m_children.clear();
    auto pos = std::find_if(m_objects.begin(), m_objects.end(), [o](auto& p) { return p.get() == o; });
    if (pos != m_objects.end()) m_objects.erase(pos);
  }
}

void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (c->m_enabledCalled) {
    c->m_enabledCalled = false;
    c->OnDisable();
  }
  if (c->m_awoken) c->OnDestroy();
  m_engine.routines().StopAllFor(c->id());
  m_engine.routines().CancelInvoke(c->id(), {});
  m_updateList.erase(std::remove(m_updateList.begin(), m_updateList.end(), c), m_updateList.end());
  m_added.erase(std::remove(m_added.begin(), m_added.end(), c), m_added.end());
  auto& comps = go->m_components;
  comps.erase(std::remove_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; }), comps.end());
}

void World::FlushDestroyed() {
  if (m_pendingDestroy.empty()) return;
  double now = m_engine.time().time;
  // OnDestroy may destroy more; loop until quiet (bounded so a bad component cannot hang us).
  for (int round = 0; round < 16 && !m_pendingDestroy.empty(); ++round) {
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
    if (std::all_of(m_pendingDestroy.begin(), m_pendingDestroy.end(), [now](auto& p) { return p.at > now; })) break;
  }
}

void World::DestroySceneObjects() {
  std::vector<GameObject*> roots;
  for (auto& o : m_objects)
    if (!o->m_transform.parent() && !o->dontDestroyOnLoad) roots.push_back(o.get());
  for (GameObject* r : roots) DestroyNow(r);
}

void World::MergeAdded() {
  if (!m_added.empty()) {
    std::vector<Component*> added;
    added.swap(m_added);
    std::sort(added.begin(), added.end(), UpdateOrderLess);
    size_t mid = m_updateList.size();
    m_updateList.insert(m_updateList.end(), added.begin(), added.end());
    std::inplace_merge(m_updateList.begin(), m_updateList.begin() + static_cast<std::ptrdiff_t>(mid), m_updateList.end(),
                       UpdateOrderLess);
  }
  if (m_orderDirty) {
    std::stable_sort(m_updateList.begin(), m_updateList.end(), UpdateOrderLess);
    m_orderDirty = false;
  }
}

void World::RunPendingStarts() {
  MergeAdded();
  // Start may create components whose Start must also run before their first update.
  for (int round = 0; round < 16 && !m_startQueue.empty(); ++round) {
    std::vector<Ref<Component>> queue;
    queue.swap(m_startQueue);
    std::stable_sort(queue.begin(), queue.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
      Component *ca = a.Get(), *cb = b.Get();
      if (!ca || !cb) return ca != nullptr && cb == nullptr;
      return UpdateOrderLess(ca, cb);
    });
    bool ranAny = false;
    for (auto& ref : queue) {
      Component* c = ref.Get();
      if (!c || c->m_started || c->m_destroyRequested) continue;
      if (!c->isActiveAndEnabled()) {
        m_startQueue.push_back(ref);  // starts when it is first enabled
        continue;
      }
      c->m_started = true;
      c->Start();
      ranAny = true;
    }
    if (!ranAny) break;
  }
}

template <class F>
void World::ForEachUpdatable(F&& f) {
  MergeAdded();
  m_iterating = true;
  // Components added during the pass wait in m_added, so the list does not move under us.
  for (size_t i = 0; i < m_updateList.size(); ++i) {
    Component* c = m_updateList[i];
    if (!c->m_started || c->m_destroyRequested || !c->m_enabled) continue;
    if (c->gameObject()->isDestroyRequested() || !c->gameObject()->activeInHierarchy()) continue;
    f(c);
  }
  m_iterating = false;
}

void World::FixedUpdate() {
  ForEachUpdatable([](Component* c) { c->FixedUpdate(); });
}
void World::Update() {
  ForEachUpdatable([](Component* c) { c->Update(); });
}
void World::LateUpdate() {
  ForEachUpdatable([](Component* c) { c->LateUpdate(); });
}

void World::BroadcastPause(bool paused) {
  ForEachUpdatable([paused](Component* c) { c->OnApplicationPause(paused); });
}
void World::BroadcastFocus(bool focused) {
  ForEachUpdatable([focused](Component* c) { c->OnApplicationFocus(focused); });
}

std::vector<GameObject*> World::AllObjects() const {
  std::vector<GameObject*> out;
  out.reserve(m_objects.size());
  for (auto& o : m_objects)
    if (!o->isDestroyRequested()) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::Roots() const {
  std::vector<GameObject*> out;
  for (auto& o : m_objects)
    if (!o->isDestroyRequested() && !o->transform().parent()) out.push_back(o.get());
  return out;
}

GameObject* World::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (auto& o : m_objects)
      if (!o->transform().parent() && o->name == rootName && o->activeInHierarchy())
        if (Transform* t = o->transform().Find(nameOrPath.substr(slash + 1))) return t->gameObject();
    return nullptr;
  }
  for (auto& o : m_objects)
    if (o->name == nameOrPath && o->activeInHierarchy() && !o->isDestroyRequested()) return o.get();
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : m_objects)
    if (o->tag == tag && o->activeInHierarchy() && !o->isDestroyRequested()) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : m_objects)
    if (o->tag == tag && o->activeInHierarchy() && !o->isDestroyRequested()) out.push_back(o.get());
  return out;
}

}  // namespace fw
