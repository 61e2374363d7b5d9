#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

/// Slot index plus generation. A destroyed object's slot gets a new generation, so ids taken
/// before the destruction stop resolving.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
  bool IsNull() const { return generation == 0; }
};

class Object;

/// The table every Ref resolves through. Main thread only.
class ObjectRegistry {
 public:
  static ObjectRegistry& Instance();
  ObjectId Register(Object* object);
  void Unregister(ObjectId id);
  Object* Resolve(ObjectId id) const {
    if (id.generation == 0 || id.index >= m_slots.size()) return nullptr;
    const Slot& s = m_slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  size_t LiveCount() const { return m_live; }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
  };
  std::vector<Slot> m_slots;
  std::vector<uint32_t> m_free;
  size_t m_live = 0;
};

/// Base of everything a Ref can point at: scene objects and components.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return m_id; }
  /// Stable creation number: the tie-breaker wherever order must not depend on addresses.
  uint64_t serial() const { return m_serial; }

  std::string name;

 private:
  ObjectId m_id;
  uint64_t m_serial;
};

/// A generation-checked reference. Reads as empty once the object is destroyed; copying and
/// storing it anywhere (statics, callbacks, other threads' closures) is safe, dereferencing is
/// main-thread only.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : m_id(object ? static_cast<const Object*>(object)->id() : ObjectId{}) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : m_id(other.id()) {}

  T* Get() const { return static_cast<T*>(ObjectRegistry::Instance().Resolve(m_id)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsValid() const { return Get() != nullptr; }
  void Reset() { m_id = {}; }
  ObjectId id() const { return m_id; }
  bool operator==(const Ref& other) const { return m_id == other.m_id; }
  bool operator==(std::nullptr_t) const { return !IsValid(); }

  /// Builds a ref of another type from the same id; the caller knows the dynamic type matches.
  static Ref FromId(ObjectId id) {
    Ref r;
    r.m_id = id;
    return r;
  }

 private:
  ObjectId m_id;
};

}  // namespace fw
