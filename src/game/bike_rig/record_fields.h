#pragma once
#include <functional>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "engine/core/type_info.h"
#include "engine/core/type_info_refs.h"

// Reads the plain settings records of the rig from JSON objects: each key names a member, an
// unknown key is a typo that fails the load with the file and path, a missing one keeps its value.
namespace rig_records {

template <class R>
struct Member {
  std::string_view key;
  std::function<fw::Status(const fw::Json&, R&, const fw::FieldContext&)> read;
};

template <class R, class F>
Member<R> Field(std::string_view key, F R::*m) {
  return {key, [m](const fw::Json& j, R& r, const fw::FieldContext& ctx) { return fw::FieldTraits<F>::Read(j, r.*m, ctx); }};
}

template <class R>
fw::Status Read(const fw::Json& j, R& out, const fw::FieldContext& ctx, std::string_view what,
                std::initializer_list<Member<R>> members) {
  if (!j.is_object()) return fw::MakeError(fmt::format("{}expected {} as an object, got {}", ctx.Where(), what, j.dump()));
  R r = out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Member<R>* found = nullptr;
    for (const Member<R>& m : members)
      if (m.key == it.key()) found = &m;
    if (!found) return fw::MakeError(fmt::format("{}unknown {} key \"{}\"", ctx.Where(), what, it.key()));
    fw::Status s = found->read(it.value(), r, ctx);
    if (!s) return fw::MakeError(fmt::format("{} ({}.{})", s.error(), what, it.key()));
  }
  out = r;
  return {};
}

}  // namespace rig_records
