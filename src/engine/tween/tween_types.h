#pragma once
#include <optional>
#include <string_view>

#include "engine/core/type_info.h"

namespace fw {

/// How a tween with several loops starts each new loop.
enum class LoopType {
  Restart,  ///< jump back to the start value and play forward again
  Yoyo,     ///< play backwards on every second loop (2 loops: out and back)
};

/// How a rotation tween travels to its end orientation.
enum class RotateMode {
  /// The shortest arc between the start and end orientations (never more than 180 degrees).
  Fast,
  /// Interpolates the Euler angles themselves, so (0, 0, 720) spins twice about z.
  FastBeyond360,
};

std::optional<LoopType> ParseLoopType(std::string_view name);
std::optional<RotateMode> ParseRotateMode(std::string_view name);

/// Scene files write "Restart" / "Yoyo"; the enumerator index is accepted too.
template <>
struct FieldTraits<LoopType> {
  static Status Read(const Json& j, LoopType& out, const FieldContext& ctx);
};

/// Scene files write "Fast" / "FastBeyond360"; the enumerator index is accepted too.
template <>
struct FieldTraits<RotateMode> {
  static Status Read(const Json& j, RotateMode& out, const FieldContext& ctx);
};

}  // namespace fw
