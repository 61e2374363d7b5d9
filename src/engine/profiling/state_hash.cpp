/*
 * Folds the counters, game time and object state byte by byte into one 64-bit FNV-1a value.
 * Objects go in as AllObjects lists them, so the order counts too.
 */
#include "engine/profiling/state_hash.h"

#include <cstring>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace fw {
namespace {

struct Fnv1a {
  uint64_t h = 14695981039346656037ull;
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Text(std::string_view s) {
    Bytes(s.data(), s.size());
    // The length separates neighbouring texts: "ab" then "c" feeds other bytes than "a" then "bc".
    Value(s.size());
  }
};

}  // namespace

uint64_t StateHash(Engine& engine) {
  Fnv1a f;
  const Time& t = engine.time();
  f.Value(t.frameCount);
  f.Value(t.fixedStepCount);
  f.Value(t.time);
  for (GameObject* o : engine.world().AllObjects()) {
    f.Text(o->name);
    f.Value(o->activeSelf());
    glm::vec3 p = o->transform().position();
    glm::quat q = o->transform().rotation();
    // Raw bits count here: 0.0 and -0.0 compare equal but feed different bytes.
    f.Value(p.x), f.Value(p.y), f.Value(p.z);
    f.Value(q.w), f.Value(q.x), f.Value(q.y), f.Value(q.z);
  }
  return f.h;
}

}  // namespace fw
