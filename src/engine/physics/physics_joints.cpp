// Configurable joints as Bullet 6-DOF spring constraints.
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace fw::detail {
namespace {

glm::vec3 SafeNormal(const glm::vec3& v, const glm::vec3& fallback) {
  // Vectors of length 1e-6 or less give the fallback, which avoids dividing by zero.
  float l = glm::length(v);
  return l > 1e-6f ? v / l : fallback;
}

/// Joint x along axis, y along the part of secondary perpendicular to it.
glm::quat FrameRotation(const glm::vec3& axis, const glm::vec3& secondary) {
  glm::vec3 x = SafeNormal(axis, glm::vec3(1, 0, 0));
  // Removes the part of secondary along x: axis (1,0,0) with secondary (1,1,0) gives y = (0,1,0).
  glm::vec3 y = secondary - x * glm::dot(x, secondary);
  // Secondary is parallel to the axis or zero, so a world axis stands in: Y, or X when the joint
  // axis is itself close to Y. For axis and secondary both (0,1,0), y becomes (1,0,0) and z
  // (0,0,-1).
  if (glm::length(y) < 1e-6f) y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) - x * x.y : glm::vec3(1, 0, 0) - x * x.x;
  y = glm::normalize(y);
  glm::vec3 z = glm::cross(x, y);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

/// Euler angles (radians) of q in the constraint's own x-y-z convention.
glm::vec3 AnglesXYZ(const glm::quat& q) {
  // Uses Bullet's own decomposition so that the angles match the RO_XYZ order BuildJoint gives the
  // constraint.
  btVector3 xyz;
  btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(btQuaternion(q.x, q.y, q.z, q.w)), xyz);
  return {xyz.x(), xyz.y(), xyz.z()};
}

}  // namespace

void WorldImpl::AddJoint(ConfigurableJoint& j) {
  if (j.m_physics) return;
  auto rec = std::make_unique<JointRecord>();
  rec->joint = &j;
  rec->impl = this;
  // btVector3's constructor leaves its lanes unset, so a value-initialised feedback is garbage.
  rec->feedback.m_appliedForceBodyA.setZero();
  rec->feedback.m_appliedTorqueBodyA.setZero();
  rec->feedback.m_appliedForceBodyB.setZero();
  rec->feedback.m_appliedTorqueBodyB.setZero();
  // The record lives on the heap, so this pointer stays good when the joints vector grows or loses
  // other entries.
  j.m_physics = rec.get();
  // Built at the next step, so that fields set right after AddComponent count.
  joints.push_back(std::move(rec));
}

void WorldImpl::RemoveJoint(ConfigurableJoint& j) {
  JointRecord* rec = j.m_physics;
  if (!rec) return;
  // Must come before the record is erased: the world points to the constraint, and the constraint
  // writes its feedback into the record.
  DestroyConstraint(*rec);
  j.m_physics = nullptr;
  auto it = std::find_if(joints.begin(), joints.end(), [rec](auto& p) { return p.get() == rec; });
  if (it != joints.end()) joints.erase(it);
}

// Also resets the reported forces, so none linger from the last step. framesValid is left alone: a
// rebuild reuses the stored frames, and with them the rest pose, unless the caller clears it.
void WorldImpl::DestroyConstraint(JointRecord& j) {
  if (j.constraint) {
    world->removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  j.a = nullptr;
  j.b = nullptr;
  j.feedback.m_appliedForceBodyA.setZero();
  j.feedback.m_appliedTorqueBodyA.setZero();
  j.feedback.m_appliedForceBodyB.setZero();
  j.feedback.m_appliedTorqueBodyB.setZero();
}

// Needs j.a set, and j.b when there is a connected body. Both frames describe the same world
// rotation at this moment, which makes the current relative rotation the rest pose.
void WorldImpl::ComputeJointFrames(JointRecord& j) {
  ConfigurableJoint& cj = *j.joint;
  Transform& ta = j.a->rigidbody->transform();
  glm::quat rotLocal = FrameRotation(cj.axis, cj.secondaryAxis);
  glm::vec3 anchorWorld = ta.TransformPoint(cj.anchor);
  glm::quat aRot = glm::normalize(ta.rotation());
  // Undoes only rotation and translation, so any scale applied by TransformPoint stays in the
  // offset, as Bullet's frames carry none.
  j.frameAPos = glm::conjugate(aRot) * (anchorWorld - ta.position());
  j.frameARot = rotLocal;
  glm::quat frameWorldRot = aRot * rotLocal;
  if (j.b) {
    Transform& tb = j.b->rigidbody->transform();
    glm::quat bRot = glm::normalize(tb.rotation());
    // Writes the derived anchor back to the component's field, replacing what was there.
    if (cj.autoConfigureConnectedAnchor) cj.connectedAnchor = tb.InverseTransformPoint(anchorWorld);
    j.frameBPos = glm::conjugate(bRot) * (tb.TransformPoint(cj.connectedAnchor) - tb.position());
    j.frameBRot = glm::conjugate(bRot) * frameWorldRot;
  } else {
    if (cj.autoConfigureConnectedAnchor) cj.connectedAnchor = anchorWorld;
    // Without a connected body, connectedAnchor is a world-space point.
    j.frameBPos = cj.connectedAnchor;
    j.frameBRot = frameWorldRot;
  }
  j.framesValid = true;
}

void WorldImpl::UpdateJointFrames(JointRecord& j) {
  if (!j.constraint) return;
  // Bullet places a body's origin at its centre of mass, while the stored frames are relative to
  // the transform. With frameAPos (0,1,0) and com (0,0.25,0) the pivot is (0,0.75,0).
  btTransform fa = MakeTransform(j.frameAPos - j.a->com, j.frameARot);
  btTransform fb = j.b ? MakeTransform(j.frameBPos - j.b->com, j.frameBRot) : MakeTransform(j.frameBPos, j.frameBRot);
  j.constraint->setFrames(fa, fb);
}

void WorldImpl::CheckJointTarget(JointRecord& j) {
  // Only built joints are compared; an unbuilt one reads connectedBody in BuildJoint anyway.
  if (!j.constraint || j.builtFor == j.joint->connectedBody.id()) return;
  DestroyConstraint(j);
  // Frame B was relative to the old body, so the rest pose is taken anew. If the new body is not
  // simulated, the joint stays unbuilt.
  j.framesValid = false;
  BuildJoint(j);
}

// Re-applies the stored frames of the built joints on this body against its current centre of
// mass; the rest pose does not change.
void WorldImpl::RefreshJointsOf(BodyRecord& b) {
  for (auto& j : joints)
    if (j->constraint && (j->a == &b || j->b == &b)) UpdateJointFrames(*j);
}

// Returns true when a constraint exists afterwards. The checks that return false come before the
// record is changed, so the call can simply be repeated later.
bool WorldImpl::BuildJoint(JointRecord& j) {
  if (j.constraint) return true;
  ConfigurableJoint& cj = *j.joint;
  if (!cj.isActiveAndEnabled()) return false;
  Rigidbody* own = cj.GetComponent<Rigidbody>();
  if (!own) {
    Log::Write(LogLevel::Warning, cj.gameObject()->name,
               fmt::format("physics: joint on \"{}\" has no Rigidbody on its object", cj.gameObject()->name));
    return false;
  }
  if (!own->m_physics) return false;
  BodyRecord* other = nullptr;
  if (!cj.connectedBody.id().IsNull()) {
    // Not simulated (yet, or any more): the joint holds nothing until the body is back.
    Rigidbody* rb = cj.connectedBody.Get();
    if (!rb || !rb->m_physics) return false;
    other = rb->m_physics;
  }
  // A joint connected to its own body is treated as fixed to the world.
  if (other == own->m_physics) other = nullptr;
  j.a = own->m_physics;
  j.b = other;
  j.builtFor = cj.connectedBody.id();
  if (!j.framesValid) ComputeJointFrames(j);
  btTransform fa = MakeTransform(j.frameAPos - j.a->com, j.frameARot);
  btTransform fb = j.b ? MakeTransform(j.frameBPos - j.b->com, j.frameBRot) : MakeTransform(j.frameBPos, j.frameBRot);
  // Bullet's shared fixed body stands for the world, so frame B is then given in world space.
  btRigidBody& rbB = j.b ? *j.b->body : btTypedConstraint::getFixedBody();
  j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*j.a->body, rbB, fa, fb, RO_XYZ);
  ConfigureJointLimits(j);
  j.constraint->setJointFeedback(&j.feedback);
  j.constraint->enableFeedback(true);
  // The second argument disables collisions between the linked bodies, hence the negation.
  world->addConstraint(j.constraint.get(), !cj.enableCollision);
  // A sleeping body would not react to the new constraint until something else woke it.
  j.a->body->activate(true);
  if (j.b) j.b->body->activate(true);
  return true;
}

// Bullet numbers the linear axes 0-2 and the angular ones 3-5. Equal limits lock an axis, and a
// lower limit above the upper one, here (1, -1), frees it.
void WorldImpl::ConfigureJointLimits(JointRecord& j) {
  ConfigurableJoint& cj = *j.joint;
  btGeneric6DofSpring2Constraint& c = *j.constraint;
  using M = ConfigurableJointMotion;
  const M linear[3] = {cj.xMotion, cj.yMotion, cj.zMotion};
  const JointDrive* linearDrive[3] = {&cj.xDrive, &cj.yDrive, &cj.zDrive};
  // A negative limit counts as 0, which leaves a Limited axis no travel.
  float limit = std::max(0.0f, cj.linearLimit);
  for (int i = 0; i < 3; ++i) {
    if (linear[i] == M::Locked) c.setLimit(i, 0, 0);
    else if (linear[i] == M::Limited) c.setLimit(i, -limit, limit);
    else c.setLimit(i, 1, -1);
    // Bullet has one spring per axis, so the limit spring and the drive are added up: a limit
    // spring of 100 and a drive of 50 give stiffness 150. A locked axis gets neither.
    float stiffness = 0, damping = 0;
    if (linear[i] == M::Limited && (cj.linearLimitSpring.spring > 0 || cj.linearLimitSpring.damper > 0)) {
      stiffness = cj.linearLimitSpring.spring;
      damping = cj.linearLimitSpring.damper;
    }
    if (linear[i] != M::Locked && (linearDrive[i]->positionSpring > 0 || linearDrive[i]->positionDamper > 0)) {
      stiffness += linearDrive[i]->positionSpring;
      damping += linearDrive[i]->positionDamper;
    }
    // Set in both cases, so that a spring from an earlier configuration is switched off when its
    // values drop to zero.
    c.enableSpring(i, stiffness > 0 || damping > 0);
    if (stiffness > 0 || damping > 0) {
      c.setStiffness(i, stiffness);
      c.setDamping(i, damping);
      c.setEquilibriumPoint(i, cj.targetPosition[i]);
    }
  }
  const M angular[3] = {cj.angularXMotion, cj.angularYMotion, cj.angularZMotion};
  // X limits may be given in either order: 30 and -10 degrees become -10 to 30. Y and Z use the
  // magnitude on both sides, so -45 means -45 to 45.
  const float lows[3] = {glm::radians(std::min(cj.lowAngularXLimit, cj.highAngularXLimit)),
                         -glm::radians(std::abs(cj.angularYLimit)), -glm::radians(std::abs(cj.angularZLimit))};
  const float highs[3] = {glm::radians(std::max(cj.lowAngularXLimit, cj.highAngularXLimit)),
                          glm::radians(std::abs(cj.angularYLimit)), glm::radians(std::abs(cj.angularZLimit))};
  const JointDrive* angularDrive[3] = {&cj.angularXDrive, &cj.angularYZDrive, &cj.angularYZDrive};
  // The constraint measures the connected side against this body, so the rest angles of the
  // drives are those of the inverse target, split in the constraint's x-y-z order.
  glm::vec3 targetAngles = AnglesXYZ(glm::conjugate(glm::normalize(cj.targetRotation)));
  for (int i = 0; i < 3; ++i) {
    int dof = 3 + i;
    if (angular[i] == M::Locked) c.setLimit(dof, 0, 0);
    else if (angular[i] == M::Limited) c.setLimit(dof, lows[i], highs[i]);
    else c.setLimit(dof, 1, -1);
    const JointDrive& d = *angularDrive[i];
    // A locked axis ignores its drive; a damper alone is enough to enable the spring. Y and Z
    // share angularYZDrive but keep their own target angles.
    bool spring = angular[i] != M::Locked && (d.positionSpring > 0 || d.positionDamper > 0);
    c.enableSpring(dof, spring);
    if (spring) {
      c.setStiffness(dof, d.positionSpring);
      c.setDamping(dof, d.positionDamper);
      c.setEquilibriumPoint(dof, targetAngles[i]);
    }
  }
}

}  // namespace fw::detail
