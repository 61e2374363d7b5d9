#pragma once
#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class SphereCollider;
}

namespace Pemberlin::Essentials::Audio {

/// A spherical trigger that tells its listeners when the player comes in and goes out.
class PlayerDetector : public fw::Component {
  FW_COMPONENT(PlayerDetector)
 public:
  static constexpr const char* PlayerTag = "Player";

  fw::ActionList OnPlayerEnter;
  fw::ActionList OnPlayerExit;
  fw::Ref<fw::SphereCollider> m_SphereCollider;

  static void Describe(fw::TypeBuilder<PlayerDetector>& t);
  void Awake() override;

  float DetectionRange() const { return Range; }
  void SetDetectionRange(float range);

  void OnTriggerEnter(fw::Collider& other) override;
  void OnTriggerExit(fw::Collider& other) override;

 private:
  float Range = 10.0f;
};

}  // namespace Pemberlin::Essentials::Audio
