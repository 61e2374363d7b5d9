#pragma once
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/object.h"

namespace fw {

/// How an authored TweenAnimation reads and writes a property that another subsystem owns
/// (a UI image's fill amount, a rectangle's anchored position, a colour). Values travel as
/// vec4; `size` says how many components are used and how many the authored end value has.
struct TweenProperty {
  int size = 1;  ///< 1 float, 2 vec2, 3 vec3, 4 vec4 (colour)
  /// Checked before every get and set; usually the component that holds the property.
  Ref<Object> owner;
  std::function<glm::vec4()> get;
  std::function<void(const glm::vec4&)> set;
};

}  // namespace fw
