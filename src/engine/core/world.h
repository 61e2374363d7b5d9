#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"

namespace fw {

class Engine;

/// Owns every live GameObject and drives the component lifecycle. Main thread only.
class World {
 public:
  explicit World(Engine& engine);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Engine& engine() const { return m_engine; }

  /// Creates an active object (under parent, keeping the parent's space as its local space).
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);

  /// Destroys at the end of the frame: OnDisable, then OnDestroy, then the memory. Refs read
  /// empty from then on.
  void Destroy(GameObject* object, float delaySeconds = 0);
  void Destroy(Component* component);
  /// Destroys now. Not for use while the world is iterating its components (an update). An
  /// object whose teardown is already running (a parent's OnDestroy destroying its child) is
  /// left to it: the call does nothing.
  void DestroyImmediate(GameObject* object);

  /// Roots and descendants, in creation order.
  std::vector<GameObject*> AllObjects() const;
  std::vector<GameObject*> Roots() const;
  /// First active object with this name, or a '/'-separated path from a root.
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& o : m_objects)
      if (o && !o->isDestroyRequested() && (includeInactive || o->activeInHierarchy()))
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : m_objects)
      if (o && !o->isDestroyRequested() && (includeInactive || o->activeInHierarchy()))
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    return out;
  }

  size_t objectCount() const { return m_objects.size() - m_objectHoles; }
  size_t componentCount() const { return m_updateList.size() - m_updateHoles + m_added.size() - m_addedHoles; }
  /// How many components of exactly this type have been added so far. A system that keeps a
  /// list of one type (the UI's canvases, held as refs) rescans the world only when it moved.
  uint64_t AddedCount(const TypeInfo& type) const {
    auto it = m_addedByType.find(&type);
    return it == m_addedByType.end() ? 0 : it->second;
  }

  // Frame phases, called by the Engine in this order.
  void RunPendingStarts();
  void FixedUpdate();
  void Update();
  void LateUpdate();
  void FlushDestroyed();
  void BroadcastPause(bool paused);
  void BroadcastFocus(bool focused);

  /// Destroys every root not marked dontDestroyOnLoad, now (scene change at the end of a frame).
  void DestroySceneObjects();

  /// Scene loading builds objects without lifecycle calls, fills their fields, then activates
  /// them all at once so that Awake sees a complete scene.
  void BeginConstruction(GameObject* object) { object->m_constructing = true; }
  void FinishConstruction(const std::vector<GameObject*>& objects);
  /// Throws away objects whose construction failed; no lifecycle calls.
  void AbandonConstruction(const std::vector<GameObject*>& objects);

  /// Re-sorts update order after an execution order changed.
  void InvalidateOrder() { m_orderDirty = true; }

 private:
  friend class GameObject;
  friend class Component;
  void Register(Component* c);
  void OnComponentEnabledChanged(Component* c);
  void PropagateActive(GameObject* object, bool active);
  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);
  void DestroyNow(GameObject* object);
  void DestroyComponentNow(Component* c);
  void MergeAdded();
  void RenumberUpdateList();
  void RemoveFromLists(Component* c);
  void ReleaseObject(GameObject* o);
  void CompactObjects();
  void QueueStart(Component* c);
  void CollectSubtree(GameObject* object, std::vector<GameObject*>& out) const;
  template <class F>
  void ForEachUpdatable(F&& f);
  // Per-frame passes: only the components whose type overrides the pass's callback.
  template <class F>
  void ForEachInPass(int pass, F&& f);
  void RebuildPassSlots();

  // Destruction leaves holes (null entries) so that removing one object or component costs the
  // same whatever the scene's size; the lists are compacted at frame points once holes pile up.
  Engine& m_engine;
  std::vector<std::unique_ptr<GameObject>> m_objects;  // creation order
  size_t m_objectHoles = 0;
  std::vector<Component*> m_updateList;  // sorted by (execution order, serial)
  size_t m_updateHoles = 0;
  std::vector<Component*> m_added;
  size_t m_addedHoles = 0;
  // Per pass (fixed update, update, late update): slots in m_updateList, in its order. Rebuilt
  // whenever that list is merged, compacted or sorted; a destroyed entry reads as a hole there.
  std::array<std::vector<uint32_t>, 3> m_passSlots;
  std::vector<Ref<Component>> m_startQueue;  // awoken, not started, last seen active and enabled
  std::vector<Ref<Component>> m_startBatch;
  std::unordered_map<const TypeInfo*, uint64_t> m_addedByType;
  struct PendingDestroy {
    Ref<GameObject> object;
    Ref<Component> component;
    double at = 0;
  };
  std::vector<PendingDestroy> m_pendingDestroy;
  bool m_orderDirty = false;
  bool m_iterating = false;
  bool m_listDirty = false;
};

}  // namespace fw
