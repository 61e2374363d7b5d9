/*
 * Gives a body component its control surface over a Bullet rigid body. Nearly every method
 * branches on m_physics: when it is null, values are held in plain members, and otherwise reads
 * and writes go to the live btRigidBody or through the world's helpers. Setters store the value
 * first and then have the helpers rebuild mass, flags or constraints. Velocity, force and torque
 * calls do nothing on a simulated kinematic body and wake a dynamic one. Bullet places a body at
 * its centre of mass, so poses are converted to and from the Transform's origin with the record's
 * com.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace fw {

using detail::ToBt;
using detail::ToGlm;

// centerOfMass reads through its own FieldTraits, which marks it as set after a successful read,
// so a centre given in scene data counts as explicit.
void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::m_mass);
  t.Field("drag", &Rigidbody::m_drag);
  t.Field("angularDrag", &Rigidbody::m_angularDrag);
  t.Field("useGravity", &Rigidbody::m_useGravity);
  t.Field("isKinematic", &Rigidbody::m_isKinematic);
  t.Field("maxAngularVelocity", &Rigidbody::m_maxAngularVelocity);
  t.Field("constraints", &Rigidbody::m_constraints);
  t.Field("sleepThreshold", &Rigidbody::m_sleepThreshold);
  t.Field("collisionDetectionMode", &Rigidbody::m_collisionDetection);
  t.Field("interpolation", &Rigidbody::interpolation);
  t.Field("centerOfMass", &Rigidbody::m_centerOfMass);
  t.Field("velocity", &Rigidbody::m_velocity);
  t.Field("angularVelocity", &Rigidbody::m_angularVelocity);
}

// With no PhysicsWorld in the engine nothing is registered, and the component goes on working from
// its stored members.
void Rigidbody::OnEnable() {
  if (auto* world = engine().GetSystem<PhysicsWorld>()) world->impl().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (m_physics) m_physics->impl->RemoveBody(*this);
}

void Rigidbody::SetMass(float kg) {
  // The floor keeps the inverse mass finite. Clamping comes before the comparison, so SetMass(0)
  // on a body already at 1e-4 changes nothing.
  kg = std::max(kg, 1e-4f);
  if (kg == m_mass) return;
  m_mass = kg;
  // A kinematic body only stores the mass; SetKinematic recomputes when it turns dynamic again.
  if (m_physics && !m_isKinematic) m_physics->impl->RecomputeMass(*m_physics);
}

// With the factor 1 / (1 + drag * dt), a drag of -2 at 0.02 s would give about 1.04 and speed the
// body up, hence the clamp at 0.
void Rigidbody::SetDrag(float drag) { m_drag = std::max(0.0f, drag); }
void Rigidbody::SetAngularDrag(float drag) { m_angularDrag = std::max(0.0f, drag); }

void Rigidbody::SetUseGravity(bool use) {
  if (use == m_useGravity) return;
  m_useGravity = use;
  if (m_physics) {
    m_physics->impl->ApplyBodyFlags(*m_physics);
    // Bullet does not integrate a sleeping body, so without this one at rest would ignore the new
    // gravity setting until something else woke it.
    if (!m_isKinematic) m_physics->body->activate(true);
  }
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic == m_isKinematic) return;
  m_isKinematic = kinematic;
  m_velocity = glm::vec3(0);
  m_angularVelocity = glm::vec3(0);
  if (!m_physics) return;
  detail::WorldImpl& impl = *m_physics->impl;
  detail::BodyRecord& b = *m_physics;
  // Out and back in: Bullet files static, kinematic and dynamic bodies differently, and the
  // pair filter has to see the new kind.
  bool wasIn = b.inWorld;
  impl.RemoveBodyFromWorld(b);
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  impl.RecomputeMass(b);
  impl.ApplyConstraints(b);
  // A record can exist while its body is out of the world; such a body stays out.
  if (wasIn) impl.AddBodyToWorld(b);
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
  // A negative value such as -1 becomes infinity, while 0 is kept as a real cap.
  m_maxAngularVelocity = radiansPerSecond < 0 ? kUnlimited : radiansPerSecond;
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  m_constraints = constraints;
  if (m_physics) m_physics->impl->ApplyConstraints(*m_physics);
}

void Rigidbody::SetSleepThreshold(float threshold) {
  m_sleepThreshold = std::max(0.0f, threshold);
  if (m_physics) m_physics->impl->ApplyBodyFlags(*m_physics);
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  m_collisionDetection = mode;
  if (m_physics) m_physics->impl->ApplyBodyFlags(*m_physics);
}

glm::vec3 Rigidbody::centerOfMass() const {
  // The record's com is the one in use, computed or set. Without a record the colliders are not
  // consulted, so an unset centre reads as zero.
  if (m_physics) return m_physics->com;
  return m_centerOfMass.set ? m_centerOfMass.value : glm::vec3(0);
}

void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
  // Game code sets this every step; only a real change may rebuild the compound.
  if (m_centerOfMass.set && m_centerOfMass.value == local) return;
  m_centerOfMass = {local, true};
  if (m_physics) m_physics->impl->RecomputeMass(*m_physics);
}

void Rigidbody::ResetCenterOfMass() {
  if (!m_centerOfMass.set) return;
  // Only the flag is cleared. Setting the same value again later still rebuilds, because the early
  // return in SetCenterOfMass also needs the flag.
  m_centerOfMass.set = false;
  if (m_physics) m_physics->impl->RecomputeMass(*m_physics);
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (m_physics) return ToGlm(m_physics->body->getCenterOfMassPosition());
  return transform().position() + transform().rotation() * centerOfMass();
}

// The fallback is a solid unit cube: m * (1 + 1) / 12 = m / 6, so a mass of 3 gives 0.5 on each
// axis.
glm::vec3 Rigidbody::inertiaTensor() const { return m_physics ? m_physics->inertia : glm::vec3(m_mass / 6.0f); }

glm::vec3 Rigidbody::velocity() const {
  return m_physics ? ToGlm(m_physics->body->getLinearVelocity()) : m_velocity;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (!m_physics) {
    m_velocity = v;
    return;
  }
  if (m_isKinematic) return;
  btRigidBody& b = *m_physics->body;
  // The linear factor masks axes: with (1, 0, 1), a velocity of (3, 4, 0) becomes (3, 0, 0).
  b.setLinearVelocity(ToBt(v) * b.getLinearFactor());
  b.activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
  return m_physics ? ToGlm(m_physics->body->getAngularVelocity()) : m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (!m_physics) {
    m_angularVelocity = w;
    return;
  }
  if (m_isKinematic) return;
  btRigidBody& b = *m_physics->body;
  b.setAngularVelocity(ToBt(w) * b.getAngularFactor());
  b.activate(true);
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& worldPoint) const {
  // Spin adds w x r, with r taken from the centre of mass: w = (0, 2, 0) and r = (1, 0, 0) add (0,
  // 0, -2).
  return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

glm::vec3 Rigidbody::position() const {
  if (!m_physics) return transform().position();
  const btTransform& w = m_physics->body->getWorldTransform();
  // Steps back from the centre of mass to the Transform's origin. With com (0, 1, 0), a body at
  // (0, 5, 0) turned 90 degrees about Z has its origin at (1, 5, 0).
  return ToGlm(w.getOrigin()) - ToGlm(w.getRotation()) * m_physics->com;
}

glm::quat Rigidbody::rotation() const {
  if (!m_physics) return transform().rotation();
  return glm::normalize(ToGlm(m_physics->body->getWorldTransform().getRotation()));
}

void Rigidbody::MovePosition(const glm::vec3& p) {
  // The Transform has to be written first, since the body is then placed from it.
  transform().SetPosition(p);
  if (m_physics) m_physics->impl->PlaceBodyFromTransform(*m_physics, !m_isKinematic);
}

void Rigidbody::MoveRotation(const glm::quat& q) {
  transform().SetRotation(q);
  if (m_physics) m_physics->impl->PlaceBodyFromTransform(*m_physics, !m_isKinematic);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!m_physics) {
    // Only the instant modes can be banked in the stored velocity: an impulse of 10 on mass 2 adds
    // 5. Force and Acceleration need a step to act over, so they are dropped.
    if (mode == ForceMode::Impulse) m_velocity += force / std::max(m_mass, 1e-4f);
    else if (mode == ForceMode::VelocityChange) m_velocity += force;
    return;
  }
  if (m_isKinematic) return;
  btRigidBody& b = *m_physics->body;
  b.activate(true);
  btVector3 f = ToBt(force);
  // Dividing by the inverse mass relies on the kinematic return above, as Bullet gives immovable
  // bodies an inverse mass of 0. Bullet divides forces by mass, so multiplying by it first cancels
  // that out.
  float mass = 1.0f / b.getInvMass();
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(f); break;
    case ForceMode::Acceleration: b.applyCentralForce(f * mass); break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b.applyCentralImpulse(f * mass); break;
  }
}

void Rigidbody::AddRelativeForce(const glm::vec3& localForce, ForceMode mode) { AddForce(rotation() * localForce, mode); }

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
  if (!m_physics) {
    // Without a body the offset is ignored: the force changes only the stored linear velocity and
    // adds no spin.
    AddForce(force, mode);
    return;
  }
  if (m_isKinematic) return;
  btRigidBody& b = *m_physics->body;
  b.activate(true);
  btVector3 f = ToBt(force);
  // Bullet expects the offset from the centre of mass in world axes; a force whose line passes
  // through that centre causes no spin.
  btVector3 rel = ToBt(worldPoint) - b.getCenterOfMassPosition();
  float mass = 1.0f / b.getInvMass();
  switch (mode) {
    case ForceMode::Force: b.applyForce(f, rel); break;
    case ForceMode::Acceleration: b.applyForce(f * mass, rel); break;
    case ForceMode::Impulse: b.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: b.applyImpulse(f * mass, rel); break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!m_physics) {
    // An impulse would need the inertia to become a spin, so only VelocityChange is kept here.
    if (mode == ForceMode::VelocityChange) m_angularVelocity += torque;
    return;
  }
  if (m_isKinematic) return;
  btRigidBody& b = *m_physics->body;
  b.activate(true);
  btVector3 t = ToBt(torque);
  auto worldInertia = [&] {
    const btMatrix3x3& r = b.getWorldTransform().getBasis();
    btVector3 li = b.getLocalInertia();
    btMatrix3x3 d(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
    // Turns the diagonal body-frame inertia into a world-space tensor, R * D * R^T. Bullet
    // multiplies torque by the inverse of that tensor, so pre-multiplying leaves the requested
    // angular acceleration.
    return r * d * r.transpose();
  };
  switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    case ForceMode::Acceleration: b.applyTorque(worldInertia() * t); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    // Added directly, with no inertia involved; the angular factor masks locked axes.
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t * b.getAngularFactor()); break;
  }
}

void Rigidbody::AddRelativeTorque(const glm::vec3& localTorque, ForceMode mode) {
  AddTorque(rotation() * localTorque, mode);
}

bool Rigidbody::IsSleeping() const {
  return m_physics && !m_isKinematic && m_physics->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
  if (!m_physics || m_isKinematic) return;
  btRigidBody& b = *m_physics->body;
  b.setLinearVelocity(btVector3(0, 0, 0));
  b.setAngularVelocity(btVector3(0, 0, 0));
  // Velocities are cleared first so that waking does not resume the old motion. The forced call
  // sets the state even where setActivationState would refuse, as on a body with deactivation
  // disabled.
  b.forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (m_physics && !m_isKinematic) m_physics->body->activate(true);
}

FW_REGISTER_COMPONENT(Rigidbody)

}  // namespace fw
