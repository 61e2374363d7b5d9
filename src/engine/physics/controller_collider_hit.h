#pragma once
#include <glm/glm.hpp>

namespace fw {

class CharacterController;
class Collider;
class GameObject;
class Rigidbody;

/// One collider the character controller touched during a Move. The pointers are valid for
/// the duration of OnControllerColliderHit only.
struct ControllerColliderHit {
  CharacterController* controller = nullptr;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  ///< the touched collider's body, or null
  GameObject* gameObject = nullptr;  ///< the touched collider's object
  glm::vec3 point{0};
  /// Surface normal at the touch point, facing the controller.
  glm::vec3 normal{0, 1, 0};
  /// Direction and length of the Move call's whole displacement.
  glm::vec3 moveDirection{0};
  float moveLength = 0;
};

}  // namespace fw
