#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/raycast_hit.h"
#include "engine/physics/rigidbody.h"

namespace fw {

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::m_isTrigger);
  t.Field("material", &Collider::material);
}

Rigidbody* Collider::attachedRigidbody() const {
  // The record knows the body in use; the hierarchy search serves only unregistered colliders.
  if (m_physics) return detail::BodyOf(m_physics);
  return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

void Collider::OnEnable() {
  if (auto* world = engine().GetSystem<PhysicsWorld>()) world->impl().AddCollider(*this, false);
}

void Collider::OnDisable() {
  if (m_physics) m_physics->impl->RemoveCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == m_isTrigger) return;
  m_isTrigger = trigger;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (m_physics) m_physics->impl->MarkChanged(*m_physics);
}

void Collider::RefreshShape() {
  if (!m_physics) return;
  detail::WorldImpl& impl = *m_physics->impl;
  if (m_physics->isController) {
    // Controllers are synced in place and never go through the rebinding below.
    impl.SyncController(*m_physics);
    return;
  }
  // Rebinding rebuilds the shape and re-reads pose, layer and trigger flag in one go.
  detail::ColliderRecord& rec = *m_physics;
  impl.Unbind(rec);
  impl.Bind(rec);
}

Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

}  // namespace fw
