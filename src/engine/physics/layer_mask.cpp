/*
 * Reads a layer mask from JSON as either a raw integer or an array of layer numbers, and writes
 * the result only after the whole value has passed its checks.
 */
#include "engine/physics/layer_mask.h"

namespace fw {

Status FieldTraits<LayerMask>::Read(const Json& j, LayerMask& out, const FieldContext& ctx) {
  if (j.is_number_integer()) {
    int64_t v = j.get<int64_t>();
    // Negative numbers are accepted as the signed form of a mask: -1 casts to 0xFFFFFFFF.
    if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX))
      return detail::TypeError(ctx, "a 32-bit layer mask", j);
    out = LayerMask(static_cast<uint32_t>(v));
    return {};
  }
  if (j.is_array()) {
    // An empty list gives mask 0.
    uint32_t mask = 0;
    for (const Json& item : j) {
      if (!item.is_number_integer() || item.get<int64_t>() < 0 || item.get<int64_t>() > 31)
        return detail::TypeError(ctx, "a list of layer numbers 0-31", j);
      mask |= 1u << item.get<int64_t>();
    }
    out = LayerMask(mask);
    return {};
  }
  return detail::TypeError(ctx, "a layer mask (integer) or a list of layer numbers", j);
}

}  // namespace fw
