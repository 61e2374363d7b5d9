/*
 * Sizes a trigger sphere to the detection range and turns the player's crossings of its surface
 * into the two event lists that listeners subscribe to.
 */
#include "game/audio/player_detector.h"

#include "engine/physics/sphere_collider.h"

#include "engine/core/game_object.h"
#include "engine/physics/sphere_collider.h"

namespace Pemberlin::Essentials::Audio {

void PlayerDetector::Describe(fw::TypeBuilder<PlayerDetector>& t) {
  t.Field("OnPlayerEnter", &PlayerDetector::OnPlayerEnter)
      .Field("OnPlayerExit", &PlayerDetector::OnPlayerExit)
      .Field("m_SphereCollider", &PlayerDetector::m_SphereCollider)
      .Field("Range", &PlayerDetector::Range, fw::AtLeast(0));
}
FW_REGISTER_COMPONENT(PlayerDetector)

void PlayerDetector::Awake() {
  // A collider assigned in the scene data wins; otherwise the one on this object is used.
  if (!m_SphereCollider) m_SphereCollider = GetComponent<fw::SphereCollider>();
  SetDetectionRange(Range);
}

// Range is stored even without a collider, so DetectionRange still answers. Change the range
// through here, or the sphere keeps its old radius.
void PlayerDetector::SetDetectionRange(float range) {
  Range = range;
  if (fw::SphereCollider* sphere = m_SphereCollider.Get()) {
    sphere->SetTrigger(true);
    sphere->SetRadius(range);
  }
}

void PlayerDetector::OnTriggerEnter(fw::Collider& other) {
  if (other.gameObject()->CompareTag(PlayerTag)) OnPlayerEnter.Invoke();
}

void PlayerDetector::OnTriggerExit(fw::Collider& other) {
  if (other.gameObject()->CompareTag(PlayerTag)) OnPlayerExit.Invoke();
}

}  // namespace Pemberlin::Essentials::Audio
