#pragma once
#include <cstdint>
#include <initializer_list>

#include "engine/core/type_info.h"

namespace fw {

/// A set of layers (bit n = layer n, 0-31), used by queries and by tuning fields such as a
/// ground or jump layer. Converts to and from the raw 32-bit mask.
struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(uint32_t mask) : value(mask) {}
  constexpr operator uint32_t() const { return value; }

  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  /// The mask of the given layers.
  static constexpr LayerMask Of(std::initializer_list<int> layers) {
    uint32_t m = 0;
    for (int l : layers)
      if (l >= 0 && l < 32) m |= 1u << l;
    return LayerMask(m);
  }
};

/// Written as the raw mask (an integer) or as a list of layer numbers ([0, 8]).
template <>
struct FieldTraits<LayerMask> {
  static Status Read(const Json& j, LayerMask& out, const FieldContext& ctx);
};

}  // namespace fw
