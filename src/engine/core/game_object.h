#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/component_cast.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace fw {

class World;
struct TypeInfo;
struct SourceIds;

/// Hears, from inside the setter, that an object's world pose (its own transform or one above
/// it moved, scaled or was re-parented) or its layer may have changed. For systems that mirror
/// thousands of objects that almost never change: they learn of the few that do instead of
/// checking every one each step. Main thread.
class ObjectWatcher {
 public:
  virtual void OnObjectChanged(GameObject& object) = 0;

 protected:
  ~ObjectWatcher() = default;
};

/// A scene object: a name, an active flag, a layer (0-31), a tag, a transform and components.
/// Owned by its World; reach it from elsewhere through Ref<GameObject>.
class GameObject final : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return *m_world; }
  Transform& transform() { return m_transform; }
  const Transform& transform() const { return m_transform; }

  std::string tag = "Untagged";
  bool CompareTag(std::string_view t) const { return tag == t; }
  int layer() const { return m_layer; }
  void SetLayer(int layer);

  bool activeSelf() const { return m_activeSelf; }
  bool activeInHierarchy() const;
  /// Runs OnEnable/OnDisable (and Awake on first activation) on this object and its descendants.
  void SetActive(bool active);

  /// Survives scene loads; only meaningful on a root object.
  bool dontDestroyOnLoad = false;
  /// The build index of the scene that created it, or -1 for objects made by code.
  int sceneIndex = -1;
  bool isDestroyRequested() const { return m_destroyRequested; }

  /// The JSON this object was built from (scene or prefab file), so that it can be copied.
  std::shared_ptr<const nlohmann::json> sourceSpec;
  std::string sourceFile;
  /// The ids of that file, so that a copy's references to the file's other objects resolve.
  std::shared_ptr<const SourceIds> sourceIds;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  /// Adds a component created from its registered type (scene loading, tools).
  Component* AddComponent(const TypeInfo& type);

  template <class T>
  T* GetComponent() const {
    for (auto& c : m_components)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->isDestroyRequested()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : m_components)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->isDestroyRequested()) out.push_back(t);
    return out;
  }
  /// Depth first, this object first. Inactive objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : m_transform.children())
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  /// This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &m_transform; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

  /// The watcher must be removed before it goes away; an object may have several.
  void AddWatcher(ObjectWatcher* watcher);
  void RemoveWatcher(ObjectWatcher* watcher);

 private:
  friend class World;
  friend class Transform;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : m_transform.children())
      child->gameObject()->CollectInChildren<T>(out, includeInactive);
  }
  void AttachComponent(std::unique_ptr<Component> component);
  void OnHierarchyActiveMaybeChanged(bool wasActive);
  void NotifyWatchers();

  World* m_world;
  Transform m_transform;
  std::vector<std::unique_ptr<Component>> m_components;
  std::vector<ObjectWatcher*> m_watchers;
  int m_layer = 0;
  bool m_activeSelf = true;
  uint32_t m_worldSlot = 0;       // index in the world's object list
  bool m_destroyRequested = false;
  bool m_beingDestroyed = false;  // its teardown has begun: callbacks are running, memory goes next
  bool m_constructing = false;  // set while a scene file fills it: no lifecycle calls yet
};

template <class T>
T* Component::GetComponent() const {
  return m_owner->GetComponent<T>();
}

}  // namespace fw
