#pragma once
#include <glm/glm.hpp>

namespace fw {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

/// The result of a ray or shape cast. The pointers stay valid until the collider is destroyed;
/// hold Refs across frames.
struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  ///< the body the collider belongs to, or null
  glm::vec3 point{0};
  /// Surface normal at the hit point, facing the ray's origin.
  glm::vec3 normal{0, 1, 0};
  /// From the origin to the hit point, in world units.
  float distance = 0;
  /// The triangle hit on a mesh collider, else -1.
  int triangleIndex = -1;

  GameObject* gameObject() const;
  Transform* transform() const;
};

}  // namespace fw
