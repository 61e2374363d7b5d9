#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "engine/core/component.h"

namespace fw {
namespace detail {

// dynamic_cast compares type names with strcmp on every miss, and lookups of components by type
// run for every UI node and many scene objects each frame. Whether (and where) a component of
// one dynamic type holds a T never changes, so the answer is worked out once and kept as a
// pointer offset, per thread, in a small table that simply overwrites on a clash.
inline constexpr std::ptrdiff_t kNoCast = PTRDIFF_MIN;

struct CastSlot {
  const std::type_info* from = nullptr;
  const std::type_info* to = nullptr;
  std::ptrdiff_t offset = kNoCast;
};

inline CastSlot& CastSlotFor(const std::type_info& from, const std::type_info& to) {
  constexpr size_t kSlots = 1024;
  thread_local CastSlot slots[kSlots];
  uint64_t h = reinterpret_cast<uintptr_t>(&from) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(&to) * 0xC2B2AE3D27D4EB4Full;
  return slots[(h >> 32) & (kSlots - 1)];
}

}  // namespace detail

/// dynamic_cast<T*> for components, answered from a cache after the first cast of each pair of
/// types. Null stays null. Any thread; each thread has its own cache.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_base_of_v<T, Component>) {
    return c;
  } else {
    if (!c) return nullptr;
    const std::type_info& from = typeid(*c);
    detail::CastSlot& slot = detail::CastSlotFor(from, typeid(T));
    if (slot.from != &from || slot.to != &typeid(T)) {
      T* t = dynamic_cast<T*>(c);
      slot.from = &from;
      slot.to = &typeid(T);
      slot.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : detail::kNoCast;
      return t;
    }
    return slot.offset == detail::kNoCast ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + slot.offset);
  }
}

}  // namespace fw
