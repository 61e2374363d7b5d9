/*
 * Turns names or integer indices from JSON into loop types and rotate modes. Both field readers
 * share one template that searches a name table; the two parse functions search the same tables
 * but take names only and return nullopt for an unknown one.
 */
#include "engine/tween/tween_types.h"

namespace fw {
namespace {

template <class E, size_t N>
Status ReadNamed(const Json& j, E& out, const FieldContext& ctx, const std::string_view (&names)[N],
                 std::string_view expected) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    for (size_t i = 0; i < N; ++i)
      if (names[i] == s) {
        out = static_cast<E>(i);
        return {};
      }
  } else if (j.is_number_integer()) {
    int64_t i = j.get<int64_t>();
    // With two names, 0 and 1 pass, while -1 or 2 falls through to the error and leaves out
    // unchanged.
    if (i >= 0 && i < static_cast<int64_t>(N)) {
      out = static_cast<E>(i);
      return {};
    }
  }
  return detail::TypeError(ctx, expected, j);
}

// The order must match the enumerators, because the index is cast straight to the enum: "Yoyo" at
// 1 becomes LoopType::Yoyo.
constexpr std::string_view kLoopTypes[] = {"Restart", "Yoyo"};
constexpr std::string_view kRotateModes[] = {"Fast", "FastBeyond360"};

}  // namespace

std::optional<LoopType> ParseLoopType(std::string_view name) {
  for (size_t i = 0; i < std::size(kLoopTypes); ++i)
    if (kLoopTypes[i] == name) return static_cast<LoopType>(i);
  return std::nullopt;
}

std::optional<RotateMode> ParseRotateMode(std::string_view name) {
  for (size_t i = 0; i < std::size(kRotateModes); ++i)
    if (kRotateModes[i] == name) return static_cast<RotateMode>(i);
  return std::nullopt;
}

Status FieldTraits<LoopType>::Read(const Json& j, LoopType& out, const FieldContext& ctx) {
  return ReadNamed(j, out, ctx, kLoopTypes, "a loop type (Restart or Yoyo)");
}

Status FieldTraits<RotateMode>::Read(const Json& j, RotateMode& out, const FieldContext& ctx) {
  return ReadNamed(j, out, ctx, kRotateModes, "a rotate mode (Fast or FastBeyond360)");
}

}  // namespace fw
