#pragma once
#include <algorithm>
#include <vector>

namespace fw {

class Engine;

/// The enabled instances of one drawable component type (cameras, lights, mesh renderers,
/// particle systems), kept by the components themselves from OnEnable to OnDisable so that
/// the renderer does not have to search the world every frame. Main thread only. Entries of
/// other engines (tests that keep two alive) are skipped by the reader.
template <class T>
class RenderRegistry {
 public:
  static std::vector<T*>& Items() {
    static std::vector<T*> items;
    return items;
  }
  static void Add(T* item) {
    auto& v = Items();
    if (std::find(v.begin(), v.end(), item) == v.end()) v.push_back(item);
  }
  static void Remove(T* item) {
    auto& v = Items();
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
  }
};

}  // namespace fw
