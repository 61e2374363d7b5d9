#pragma once
#include <vector>

#include <glm/glm.hpp>

namespace fw {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

/// One point of a contact, as seen from the receiving side.
struct ContactPoint {
  glm::vec3 point{0};
  /// Points from the other collider towards this one (the way this side is pushed).
  glm::vec3 normal{0, 1, 0};
  /// Negative while the shapes overlap.
  float separation = 0;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

/// What OnCollisionEnter receives: the other side of a new contact. The pointers are valid for
/// the duration of the call only; keep Refs to hold on to anything.
struct Collision {
  Collider* collider = nullptr;    ///< the other collider
  Rigidbody* rigidbody = nullptr;  ///< the other collider's body, or null for a static collider
  GameObject* gameObject = nullptr;  ///< the other body's object, or the other collider's
  /// The receiving side's velocity minus the other side's at the first contact point, taken
  /// before the contact was resolved (units/s). Its length is the impact speed.
  glm::vec3 relativeVelocity{0};
  /// Total impulse the solver applied to the receiving side in this step (N·s).
  glm::vec3 impulse{0};
  std::vector<ContactPoint> contacts;

  Transform* transform() const;
};

}  // namespace fw
