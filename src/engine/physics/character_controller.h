#pragma once
#include <glm/glm.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody_interpolation.h"

namespace fw {

/// Which sides the last Move touched something on.
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

/// An upright capsule moved by explicit displacements. Move sweeps the capsule through the
/// world and slides along what it touches: walls stop it and it glides along them, slopes up
/// to `slopeLimit` are climbed, ledges up to `stepOffset` are stepped onto, steeper ground is
/// slid down. It keeps `skinWidth` of air between itself and the colliders it rests on.
/// Every collider touched during a Move is reported once to OnControllerColliderHit on this
/// object's components, in the order touched; triggers the capsule enters or leaves (also
/// ones crossed within a single Move) report OnTriggerEnter/Exit at the next physics step.
///
/// The capsule ignores the Transform's rotation; `center` is in the Transform's space. Dynamic
/// bodies collide with it as with a kinematic body; it does not push them. Main thread.
class CharacterController : public Collider {
  FW_COMPONENT(CharacterController)
 public:
  glm::vec3 center{0};
  float radius = 0.5f;
  float height = 2.0f;
  float slopeLimit = 45.0f;  ///< degrees
  float stepOffset = 0.3f;
  float skinWidth = 0.08f;
  float minMoveDistance = 0.001f;
  bool enableOverlapRecovery = true;
  /// Drawn between its poses of the last two physics steps when moved in FixedUpdate.
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::Interpolate;

  static void Describe(TypeBuilder<CharacterController>& t);
  ColliderShape shape() const override;

  /// Moves by delta (world units), sliding along colliders. Returns where it touched.
  CollisionFlags Move(const glm::vec3& delta);
  /// Touched the ground (a surface no steeper than slopeLimit) during the last Move.
  bool isGrounded() const { return m_isGrounded; }
  CollisionFlags collisionFlags() const { return m_flags; }
  /// Displacement of the last Move divided by the frame's (or physics step's) delta time.
  glm::vec3 velocity() const { return m_velocity; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool m_isGrounded = false;
  CollisionFlags m_flags = CollisionFlags::None;
  glm::vec3 m_velocity{0};
};

}  // namespace fw
