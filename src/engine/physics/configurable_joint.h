#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"

namespace fw {

class Rigidbody;
namespace detail {
struct JointRecord;
class WorldImpl;
}  // namespace detail

/// Freedom of one joint axis. Values match the scene data.
enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

/// A spring on an axis: force = spring × displacement − damper × speed.
struct JointSpring {
  float spring = 0;
  float damper = 0;
  bool operator==(const JointSpring&) const = default;
};

/// A drive pulling an axis towards its target (targetPosition for the linear axes, the rest
/// pose for the angular ones).
struct JointDrive {
  float positionSpring = 0;
  float positionDamper = 0;
  bool operator==(const JointDrive&) const = default;
};

/// Both written as JSON objects: {"spring": 100, "damper": 5} and
/// {"positionSpring": 100, "positionDamper": 5}.
template <>
struct FieldTraits<JointSpring> {
  static Status Read(const Json& j, JointSpring& out, const FieldContext& ctx);
};
template <>
struct FieldTraits<JointDrive> {
  static Status Read(const Json& j, JointDrive& out, const FieldContext& ctx);
};

/// Joins the Rigidbody on this object to `connectedBody` (or to the world when empty; while the
/// connected body is disabled or after it is destroyed the joint holds nothing) with six
/// axes that are each locked, limited or free. The joint frame sits at `anchor` (this object's
/// local space) with its x along `axis` and y along `secondaryAxis`; the connected side's
/// frame is taken from the poses when the joint is first built (or given by connectedAnchor
/// with autoConfigureConnectedAnchor off), so the joint holds the bodies as they were placed.
/// Limits are in world units and degrees; limited linear axes share `linearLimit`.
///
/// The constraint is built at the first physics step after the joint is enabled, from the
/// fields and poses at that moment. Later field changes take effect with Reconfigure(), which
/// also takes the current relative pose as the new rest pose (SetAxis does both); a new
/// connectedBody is picked up at the next step by itself. Main thread.
class ConfigurableJoint : public Component {
  FW_COMPONENT(ConfigurableJoint)
 public:
  Ref<Rigidbody> connectedBody;
  glm::vec3 anchor{0};
  glm::vec3 connectedAnchor{0};
  bool autoConfigureConnectedAnchor = true;
  glm::vec3 axis{1, 0, 0};
  glm::vec3 secondaryAxis{0, 1, 0};
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  float linearLimit = 0;
  /// Softens limited linear axes: a spring towards the frame's rest position.
  JointSpring linearLimitSpring;
  float lowAngularXLimit = 0;
  float highAngularXLimit = 0;
  float angularYLimit = 0;
  float angularZLimit = 0;
  JointDrive xDrive, yDrive, zDrive;
  JointDrive angularXDrive, angularYZDrive;
  glm::vec3 targetPosition{0};
  /// Where the angular drives pull: this body's rotation relative to its rest pose, in the
  /// joint frame (x along `axis`). Identity pulls back to the rest pose.
  glm::quat targetRotation{1, 0, 0, 0};
  bool enableCollision = false;

  static void Describe(TypeBuilder<ConfigurableJoint>& t);

  /// The force the joint applied to this object's body in the last physics step (world, N).
  glm::vec3 currentForce() const;
  glm::vec3 currentTorque() const;
  /// True while the constraint is in the simulation (both bodies present).
  bool isBuilt() const;

  void SetAxis(const glm::vec3& a);
  void SetSecondaryAxis(const glm::vec3& a);
  void Reconfigure();
  /// Applies changed motions, limits, drives and targets while keeping the rest pose (cheap,
  /// may be called every step).
  void RefreshDrives();
  void SetTargetRotation(const glm::quat& q);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::WorldImpl;
  detail::JointRecord* m_physics = nullptr;
};

}  // namespace fw
