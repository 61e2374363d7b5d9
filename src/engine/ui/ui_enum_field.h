#pragma once
#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/core/type_info.h"

namespace fw::ui {

/// Reads an enum field written either by name ("Filled") or by number (2), for the UI enums
/// whose names authors know better than their numbers.
template <class E, class S, size_t N>
Status ReadEnumField(const Json& j, E& out, const FieldContext& ctx, const std::array<S, N>& names) {
  if (j.is_number_integer()) {
    int64_t v = j.get<int64_t>();
    if (v < 0 || v >= static_cast<int64_t>(N))
      return MakeError(fmt::format("{}{} is not a valid value (0 to {})", ctx.Where(), v, N - 1));
    out = static_cast<E>(v);
    return {};
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    for (size_t i = 0; i < N; ++i)
      if (std::string_view(names[i]) == s) {
        out = static_cast<E>(i);
        return {};
      }
    return MakeError(fmt::format("{}unknown value \"{}\" (expected one of {})", ctx.Where(), s, fmt::join(names, ", ")));
  }
  return MakeError(fmt::format("{}expected a name or a number, got {}", ctx.Where(), j.dump()));
}

}  // namespace fw::ui

/// Declares the name-or-number field reader of a UI enum; the names are in value order.
#define FW_UI_ENUM_FIELD(E, ...)                                                           \
  template <>                                                                              \
  struct fw::FieldTraits<E, void> {                                                        \
    static ::fw::Status Read(const ::fw::Json& j, E& out, const ::fw::FieldContext& ctx) {                   \
      static constexpr std::array kNames{__VA_ARGS__};                                     \
      return ::fw::ui::ReadEnumField(j, out, ctx, kNames);                                 \
    }                                                                                      \
  };
