#include "engine/physics/configurable_joint.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace fw {
namespace {

// Zero is accepted; negative, NaN and infinite values are errors that leave out untouched. The
// type test must come first, because get<double>() throws on a non-number.
Status ReadNumber(const Json& j, const char* key, float& out, const FieldContext& ctx) {
  if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < 0)
    return MakeError(fmt::format("{}{}: expected a number >= 0, got {}", ctx.Where(), key, j.dump()));
  out = j.get<float>();
  return {};
}

// Parses into a fresh T and assigns it only at the end, so a failed read leaves out as it was. A
// missing key takes T's default, not the old value: {"spring": 100} gives damper 0.
template <class T>
Status ReadPair(const Json& j, T& out, const FieldContext& ctx, const char* k0, float T::*f0, const char* k1,
                float T::*f1) {
  if (!j.is_object()) return detail::TypeError(ctx, fmt::format("an object {{{}, {}}}", k0, k1), j);
  T v;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == k0) {
      if (Status s = ReadNumber(it.value(), k0, v.*f0, ctx); !s) return s;
    } else if (it.key() == k1) {
      if (Status s = ReadNumber(it.value(), k1, v.*f1, ctx); !s) return s;
    } else {
      // Unknown keys fail instead of being skipped, so a misspelt name is reported rather than
      // silently leaving a zero.
      return MakeError(fmt::format("{}unknown key \"{}\" (expected {} or {})", ctx.Where(), it.key(), k0, k1));
    }
  }
  out = v;
  return {};
}

}  // namespace

Status FieldTraits<JointSpring>::Read(const Json& j, JointSpring& out, const FieldContext& ctx) {
  return ReadPair(j, out, ctx, "spring", &JointSpring::spring, "damper", &JointSpring::damper);
}

Status FieldTraits<JointDrive>::Read(const Json& j, JointDrive& out, const FieldContext& ctx) {
  return ReadPair(j, out, ctx, "positionSpring", &JointDrive::positionSpring, "positionDamper",
                  &JointDrive::positionDamper);
}

void ConfigurableJoint::Describe(TypeBuilder<ConfigurableJoint>& t) {
  t.Field("connectedBody", &ConfigurableJoint::connectedBody);
  t.Field("anchor", &ConfigurableJoint::anchor);
  t.Field("connectedAnchor", &ConfigurableJoint::connectedAnchor);
  t.Field("autoConfigureConnectedAnchor", &ConfigurableJoint::autoConfigureConnectedAnchor);
  t.Field("axis", &ConfigurableJoint::axis);
  t.Field("secondaryAxis", &ConfigurableJoint::secondaryAxis);
  t.Field("xMotion", &ConfigurableJoint::xMotion);
  t.Field("yMotion", &ConfigurableJoint::yMotion);
  t.Field("zMotion", &ConfigurableJoint::zMotion);
  t.Field("angularXMotion", &ConfigurableJoint::angularXMotion);
  t.Field("angularYMotion", &ConfigurableJoint::angularYMotion);
  t.Field("angularZMotion", &ConfigurableJoint::angularZMotion);
  t.Field("linearLimit", &ConfigurableJoint::linearLimit);
  t.Field("linearLimitSpring", &ConfigurableJoint::linearLimitSpring);
  t.Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit);
  t.Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit);
  t.Field("angularYLimit", &ConfigurableJoint::angularYLimit);
  t.Field("angularZLimit", &ConfigurableJoint::angularZLimit);
  t.Field("xDrive", &ConfigurableJoint::xDrive);
  t.Field("yDrive", &ConfigurableJoint::yDrive);
  t.Field("zDrive", &ConfigurableJoint::zDrive);
  t.Field("angularXDrive", &ConfigurableJoint::angularXDrive);
  t.Field("angularYZDrive", &ConfigurableJoint::angularYZDrive);
  t.Field("targetPosition", &ConfigurableJoint::targetPosition);
  t.Field("targetRotation", &ConfigurableJoint::targetRotation);
  t.Field("enableCollision", &ConfigurableJoint::enableCollision);
}

void ConfigurableJoint::OnEnable() {
  if (auto* world = engine().GetSystem<PhysicsWorld>()) world->impl().AddJoint(*this);
}

void ConfigurableJoint::OnDisable() {
  if (m_physics) m_physics->impl->RemoveJoint(*this);
}

glm::vec3 ConfigurableJoint::currentForce() const {
  // Bullet fills the feedback while solving; without a constraint there is no current reading, so
  // the result is zero.
  return m_physics && m_physics->constraint ? detail::ToGlm(m_physics->feedback.m_appliedForceBodyA) : glm::vec3(0);
}

glm::vec3 ConfigurableJoint::currentTorque() const {
  return m_physics && m_physics->constraint ? detail::ToGlm(m_physics->feedback.m_appliedTorqueBodyA) : glm::vec3(0);
}

bool ConfigurableJoint::isBuilt() const { return m_physics && m_physics->constraint; }

// Each setter reconfigures at once. To change both axes, writing the two fields and calling
// Reconfigure once avoids doing the work twice.
void ConfigurableJoint::SetAxis(const glm::vec3& a) {
  axis = a;
  Reconfigure();
}

void ConfigurableJoint::SetSecondaryAxis(const glm::vec3& a) {
  secondaryAxis = a;
  Reconfigure();
}

// Does nothing while unregistered. Otherwise it marks the frames stale and checks the connected
// body first, and only then looks at the constraint, so the decision to build or update rests on
// the current target.
void ConfigurableJoint::Reconfigure() {
  if (!m_physics) return;
  detail::JointRecord& j = *m_physics;
  j.framesValid = false;
  j.impl->CheckJointTarget(j);
  if (!j.constraint) {
    j.impl->BuildJoint(j);  // or later, once both bodies are there
    return;
  }
  // Frames are computed before they are handed to the constraint, and limits are set after that.
  j.impl->ComputeJointFrames(j);
  j.impl->UpdateJointFrames(j);
  j.impl->ConfigureJointLimits(j);
  // Bullet does not solve for sleeping bodies, so without waking them the new settings would have
  // no visible effect. Passing true forces activation for static and kinematic bodies too.
  j.a->body->activate(true);
  // b is null when the joint has no second body.
  if (j.b) j.b->body->activate(true);
}

void ConfigurableJoint::RefreshDrives() {
  if (!m_physics || !m_physics->constraint) return;
  m_physics->impl->ConfigureJointLimits(*m_physics);
  m_physics->a->body->activate(true);
  if (m_physics->b) m_physics->b->body->activate(true);
}

void ConfigurableJoint::SetTargetRotation(const glm::quat& q) {
  targetRotation = q;
  RefreshDrives();
}

FW_REGISTER_COMPONENT(ConfigurableJoint)

}  // namespace fw
