/*
 * Connects a scene object to its world, its components and its watchers. Components are handed to
 * the world as they are attached, and a change of the active flag goes to the world only when the
 * effective state, computed through the ancestors, really differs.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/type_info.h"
#include "engine/core/world.h"

namespace fw {

GameObject::GameObject(World& world, std::string n) : m_world(&world), m_transform(this) { name = std::move(n); }

GameObject::~GameObject() {
  // Components go first: their destructors may still look at the object.
  m_components.clear();
}

void GameObject::SetLayer(int layer) {
  FW_ASSERT(layer >= 0 && layer < 32, "layer out of range");
  if (layer == m_layer) return;
  m_layer = layer;
  NotifyWatchers();
}

void GameObject::AddWatcher(ObjectWatcher* watcher) {
  m_watchers.push_back(watcher);
  // Mirrors whether the watcher list is non-empty, so it must change together with the list.
  m_transform.m_watched = true;
}

void GameObject::RemoveWatcher(ObjectWatcher* watcher) {
  // Erases every entry of this watcher, so one call undoes repeated adds.
  m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), watcher), m_watchers.end());
  m_transform.m_watched = !m_watchers.empty();
}

void GameObject::NotifyWatchers() {
  // By index: a watcher may add or remove watchers of this object while it is told.
  for (size_t i = 0; i < m_watchers.size(); ++i) m_watchers[i]->OnObjectChanged(*this);
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &m_transform; t; t = t->parent())
    if (!t->gameObject()->m_activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (m_activeSelf == active) return;
  // Sampled before the flag changes. Under an inactive parent it is false before and after, so the
  // flag is stored but nothing propagates.
  bool was = activeInHierarchy();
  m_activeSelf = active;
  OnHierarchyActiveMaybeChanged(was);
}

void GameObject::OnHierarchyActiveMaybeChanged(bool wasActive) {
  bool now = activeInHierarchy();
  if (now != wasActive && !m_destroyRequested) m_world->PropagateActive(this, now);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  auto c = type.create();
  Component* raw = c.get();
  AttachComponent(std::move(c));
  return raw;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Set before Register, because Component::GetComponent dereferences the owner.
  raw->m_owner = this;
  m_components.push_back(std::move(component));
  m_world->Register(raw);
}

}  // namespace fw
