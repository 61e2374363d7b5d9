/*
 * Startup fixes both ends as Euler angles and as quaternions, and Apply then blends whichever pair
 * the mode needs.
 */
#include "engine/tween/rotation_tweener.h"

#include "engine/core/transform.h"

namespace fw {

void RotationTweener::Startup(bool from, bool relative) {
  glm::quat current = m_get();
  glm::vec3 currentEuler = Transform::QuatToEuler(current);
  glm::vec3 givenEuler = relative ? currentEuler + m_given : m_given;
  glm::quat given = Transform::EulerToQuat(givenEuler);
  // A "from" tween swaps the ends: it starts at the given angles and finishes at the current ones.
  m_startEuler = from ? givenEuler : currentEuler;
  m_endEuler = from ? currentEuler : givenEuler;
  m_startQ = from ? given : current;
  m_endQ = from ? current : given;
}

void RotationTweener::Apply(float e) {
  if (e == 0.0f) return m_set(m_startQ);
  if (e == 1.0f && m_mode == RotateMode::Fast) return m_set(m_endQ);
  // From 0 to 360 degrees, e = 0.5 gives 180, a turn that slerp between equal orientations would
  // lose.
  if (m_mode == RotateMode::FastBeyond360) return m_set(Transform::EulerToQuat(m_startEuler + (m_endEuler - m_startEuler) * e));
  // glm's slerp takes the short way round and extrapolates for overshooting eases.
  m_set(glm::normalize(glm::slerp(m_startQ, m_endQ, e)));
}

}  // namespace fw
