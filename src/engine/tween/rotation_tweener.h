#pragma once
#include <functional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/tween/tweener.h"

namespace fw {

/// Tweens an orientation towards Euler angles (degrees, the engine's Z-X-Y order). Fast mode
/// slerps along the shortest arc; FastBeyond360 interpolates the angles, so whole turns count.
/// Relative ends add their angles to the start's Euler angles.
class RotationTweener final : public Tweener {
 public:
  using Getter = std::function<glm::quat()>;
  using Setter = std::function<void(const glm::quat&)>;

  RotationTweener(uint64_t handle, Getter get, Setter set, glm::vec3 endEuler, float duration, RotateMode mode)
      : Tweener(handle, duration), m_get(std::move(get)), m_set(std::move(set)), m_given(endEuler), m_mode(mode) {}

 private:
  void Startup(bool from, bool relative) override;
  void Apply(float e) override;

  Getter m_get;
  Setter m_set;
  glm::vec3 m_given;
  RotateMode m_mode;
  glm::vec3 m_startEuler{0};
  glm::vec3 m_endEuler{0};
  glm::quat m_startQ{1, 0, 0, 0};
  glm::quat m_endQ{1, 0, 0, 0};
};

}  // namespace fw
