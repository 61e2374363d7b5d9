#pragma once
#include <algorithm>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace fw {

/// The enabled instances of one drawable component type (cameras, lights, mesh renderers,
/// particle systems) in one engine, kept by the components themselves from OnEnable to
/// OnDisable so that the renderer does not have to search the world every frame. Each engine
/// owns its lists (Engine::Local), so two engines alive at once (tests) never see each other's.
/// Main thread only.
template <class T>
class RenderRegistry {
 public:
  static std::vector<T*>& Items(const Engine& engine) { return engine.Local<List>().items; }
  static void Add(T* item) {
    auto& v = Items(item->engine());
    if (std::find(v.begin(), v.end(), item) == v.end()) v.push_back(item);
  }
  /// Also from destructors: a component never attached to an object was never listed.
  static void Remove(T* item) {
    if (!item->gameObject()) return;
    auto& v = Items(item->engine());
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
  }

 private:
  struct List {
    std::vector<T*> items;
  };
};

}  // namespace fw
