#pragma once
#include <glm/glm.hpp>

#include "engine/core/type_info.h"

namespace fw {

/// One control point of a spline. The curve passes through `position`; `normal` is the up
/// direction the spline's frame leans towards there (banking), `size` a free scale that
/// geometry built on the spline may use (road width).
struct SplinePoint {
  SplinePoint() = default;
  explicit SplinePoint(const glm::vec3& position_, const glm::vec3& normal_ = glm::vec3(0, 1, 0), float size_ = 1.0f)
      : position(position_), normal(normal_), size(size_) {}

  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float size = 1.0f;

  bool operator==(const SplinePoint&) const = default;
};

/// A point is written as [x, y, z], or as {"position": [x, y, z], "normal": [x, y, z],
/// "size": s} when it needs a normal or a size (both optional).
template <>
struct FieldTraits<SplinePoint> {
  static Status Read(const Json& j, SplinePoint& out, const FieldContext& ctx);
};

}  // namespace fw
