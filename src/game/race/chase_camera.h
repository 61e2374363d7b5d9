#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class GameObject;
}

/// A developer's view of the race from behind and above the player (`--chase-camera`): what the
/// first-person view cannot show, such as a rammed rider's rag-doll tumbling away or the field
/// bunching behind. It outranks every camera of the scene while it lives; the race itself is
/// untouched.
class ChaseCamera : public fw::Component {
  FW_COMPONENT(ChaseCamera)
 public:
  static void Describe(fw::TypeBuilder<ChaseCamera>& t);

  /// From the player, in its heading frame.
  glm::vec3 offset{0.0f, 2.6f, -6.5f};
  /// How far ahead of the player the view aims, and how high.
  float aimAhead = 9.0f;
  float aimHeight = 1.2f;

  void Start() override;
  void LateUpdate() override;

 private:
  fw::Ref<fw::GameObject> m_aim;
};
