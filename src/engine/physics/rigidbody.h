#pragma once
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/physics/rigidbody_interpolation.h"

namespace fw {

namespace detail {
struct BodyRecord;
class WorldImpl;
/// A centre of mass that scene data may set; unset means computed from the colliders.
struct CenterOfMassField {
  glm::vec3 value{0};
  bool set = false;
};
}  // namespace detail

template <>
struct FieldTraits<detail::CenterOfMassField> {
  static Status Read(const Json& j, detail::CenterOfMassField& out, const FieldContext& ctx) {
    Status s = FieldTraits<glm::vec3>::Read(j, out.value, ctx);
    if (s) out.set = true;
    return s;
  }
};

/// How AddForce and AddTorque apply their vector.
enum class ForceMode {
  Force = 0,           ///< continuous, per second, divided by the mass (N)
  Impulse = 1,         ///< at once, divided by the mass (N·s)
  VelocityChange = 2,  ///< at once, added to the velocity as it is (units/s)
  Acceleration = 5,    ///< continuous, per second, ignoring the mass (units/s²)
};

/// Axes a body may not move along or turn about, in world space. Bit values match the scene
/// data, so they can be stored as integers.
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

/// Discrete lets fast bodies pass through thin colliders; the continuous modes sweep them.
enum class CollisionDetectionMode { Discrete = 0, Continuous = 1, ContinuousDynamic = 2, ContinuousSpeculative = 3 };

/// A simulated body. The colliders on its object and on descendants without a body of their own
/// make up its shape. Dynamic bodies move under forces and contacts and write their pose to the
/// Transform after every physics step; kinematic bodies follow their Transform and push dynamic
/// bodies out of the way. Moving a dynamic body's Transform teleports the body.
///
/// Setters take effect at once. Velocities are world space, units/s and radians/s. Main thread.
class Rigidbody : public Component {
  FW_COMPONENT(Rigidbody)
 public:
  static constexpr float kUnlimited = std::numeric_limits<float>::infinity();

  static void Describe(TypeBuilder<Rigidbody>& t);

  float mass() const { return m_mass; }
  void SetMass(float kg);
  /// Linear drag: the velocity shrinks by the factor 1 / (1 + drag * dt) every step.
  float drag() const { return m_drag; }
  void SetDrag(float drag);
  float angularDrag() const { return m_angularDrag; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return m_useGravity; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return m_isKinematic; }
  /// Switching to dynamic starts from rest; switching to kinematic stops the body.
  void SetKinematic(bool kinematic);
  /// Radians per second; kUnlimited (or any negative value) removes the cap. Default 7.
  float maxAngularVelocity() const { return m_maxAngularVelocity; }
  void SetMaxAngularVelocity(float radiansPerSecond);
  RigidbodyConstraints constraints() const { return m_constraints; }
  /// Frozen axes lose their velocity at once and keep it at zero.
  void SetConstraints(RigidbodyConstraints constraints);
  /// Kinetic energy per unit mass below which a body may fall asleep. Default 0.005.
  float sleepThreshold() const { return m_sleepThreshold; }
  void SetSleepThreshold(float threshold);
  CollisionDetectionMode collisionDetectionMode() const { return m_collisionDetection; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);
  /// Drawn between the last two physics steps (the default) or at the last one.
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::Interpolate;

  /// In the Transform's local space (unscaled). Computed from the colliders (volume-weighted)
  /// until set; ResetCenterOfMass returns to the computed one.
  glm::vec3 centerOfMass() const;
  void SetCenterOfMass(const glm::vec3& local);
  void ResetCenterOfMass();
  glm::vec3 worldCenterOfMass() const;
  /// Principal moments in the body's frame (kg·m²).
  glm::vec3 inertiaTensor() const;

  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);
  glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

  /// Pose of the Transform origin as the simulation holds it.
  glm::vec3 position() const;
  glm::quat rotation() const;
  /// Moves the body (and its Transform) to a pose at once.
  void MovePosition(const glm::vec3& p);
  void MoveRotation(const glm::quat& q);

  /// Forces on kinematic bodies are ignored. A force wakes a sleeping body.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const glm::vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const glm::vec3& localTorque, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::WorldImpl;

  float m_mass = 1.0f;
  float m_drag = 0.0f;
  float m_angularDrag = 0.05f;
  bool m_useGravity = true;
  bool m_isKinematic = false;
  float m_maxAngularVelocity = 7.0f;
  RigidbodyConstraints m_constraints = RigidbodyConstraints::None;
  float m_sleepThreshold = 0.005f;
  CollisionDetectionMode m_collisionDetection = CollisionDetectionMode::Discrete;
  detail::CenterOfMassField m_centerOfMass;
  // Held while no world simulates the body; handed over when one does.
  glm::vec3 m_velocity{0};
  glm::vec3 m_angularVelocity{0};
  detail::BodyRecord* m_physics = nullptr;
};

}  // namespace fw
