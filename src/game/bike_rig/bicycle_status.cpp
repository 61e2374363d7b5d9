/*
 * Tracks whether the rider is on the bicycle and acts out each change. Collisions only raise the
 * `dislodged` flag; Update compares it and `onBike` with last frame's values, then swaps the rider
 * for a rag-doll or back and restarts the stand routine. That routine, spread over several frames,
 * either rights the bicycle and hands it to the controller, or leans it over, freezes it and marks
 * it parked. Start must run first, since it records the poses a fallen bicycle returns to and
 * seeds the compared flags.
 */
#include "game/bike_rig/bicycle_status.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "game/bike_rig/bicycle_controller.h"

void BicycleStatus::Describe(fw::TypeBuilder<BicycleStatus>& t) {
  t.Field("onBike", &BicycleStatus::onBike)
      .Field("dislodged", &BicycleStatus::dislodged)
      .Field("impactThreshold", &BicycleStatus::impactThreshold, fw::AtLeast(0))
      .Field("torquePower", &BicycleStatus::torquePower)
      .Field("fallLimit", &BicycleStatus::fallLimit, fw::AtLeast(0))
      .Field("ragdollPrefab", &BicycleStatus::ragdollPrefab)
      .Field("inactiveColliders", &BicycleStatus::inactiveColliders)
      .Field("rider", &BicycleStatus::rider)
      .Field("bicycleController", &BicycleStatus::bicycleController);
}
FW_REGISTER_COMPONENT(BicycleStatus)

void BicycleStatus::Awake() {
  // The first component to wake keeps the slot; later ones leave it alone.
  if (!instance) instance = this;
}

void BicycleStatus::Start() {
  if (!bicycleController) bicycleController = gameObject()->GetComponent<BicycleController>();
  rb = gameObject()->GetComponent<fw::Rigidbody>();
  // Seeded with the current flags so that the first Update sees no change; the stand routine for
  // the starting state is launched here instead.
  prevOnBike = onBike;
  prevDislodged = dislodged;
  m_stand = StartRoutine(Stand(onBike));
  BicycleController* c = bicycleController.Get();
  // The order matters: Update reads entry 0 as the frame when it looks for a fall. A missing wheel
  // leaves its entry without a body, which BackToStart skips.
  fw::GameObject* parts[] = {gameObject(), c ? c->fPhysicsWheel.Get() : nullptr, c ? c->rPhysicsWheel.Get() : nullptr};
  for (size_t i = 0; i < m_start.size(); ++i) {
    if (!parts[i]) continue;
    m_start[i] = {fw::Ref<fw::Rigidbody>(parts[i]->GetComponent<fw::Rigidbody>()), parts[i]->transform().position(),
                  parts[i]->transform().rotation()};
  }
}

// Frame and wheels go back together, so the joints between them are not left stretched across the
// fall. Velocities are cleared because a moved body would otherwise go on at its falling speed.
void BicycleStatus::BackToStart() {
  const glm::vec3 at = transform().position();
  fw::Log::Warning("bicycle {}: fell out of the world at ({:.1f}, {:.1f}, {:.1f}); back at its start", gameObject()->name,
                   at.x, at.y, at.z);
  for (const Pose& p : m_start) {
    fw::Rigidbody* body = p.body.Get();
    if (!body) continue;
    body->MovePosition(p.position);
    body->MoveRotation(p.rotation);
    body->SetVelocity(glm::vec3(0));
    body->SetAngularVelocity(glm::vec3(0));
  }
  // A rider who fell with it is back on, as after a remount.
  dislodged = false;
}

// The comparison is strict: with a threshold of 10, a hit at exactly 10 leaves the rider on and
// 10.1 throws.
bool BicycleStatus::Throws(float relativeSpeed) const { return relativeSpeed > impactThreshold && !ragdollPrefab.empty(); }

// Only raises the flag. The colliders, the controller and the rag-doll are changed in the next
// Update, outside the collision callback, and further hits while the rider is off change nothing.
void BicycleStatus::Contact(float relativeSpeed) {
  if (Throws(relativeSpeed)) dislodged = true;
}

bool BicycleStatus::GetBackOn() {
  if (!dislodged || !m_parked) return false;
  dislodged = false;
  return true;
}

// Uses the whole relative speed, sliding included, where a wheel passes on only the part along the
// contact normal.
void BicycleStatus::OnCollisionEnter(const fw::Collision& collision) { Contact(glm::length(collision.relativeVelocity)); }

void BicycleStatus::Update() {
  // A frame that started at height 0.5 with a limit of 5 is reset below -4.5. This runs before the
  // flag comparison, so a rider who was off is remounted in the same frame.
  if (const fw::Rigidbody* body = m_start[0].body.Get(); body && body->position().y < m_start[0].position.y - fallLimit)
    BackToStart();
  if (dislodged != prevDislodged) {
    prevDislodged = dislodged;
    if (dislodged) ThrowOff();
    else Remount();
    // A rider who leaves the bicycle leaves it to its stand, as one who steps off would.
    StopRoutine(m_stand);
    // The old routine is stopped first, since two running at once would pull the rotation and the
    // controller in opposite directions.
    m_stand = StartRoutine(Stand(!dislodged && onBike));
  }
  if (onBike != prevOnBike) {
    prevOnBike = onBike;
    StopRoutine(m_stand);
    m_stand = StartRoutine(Stand(!dislodged && onBike));
  }
}

void BicycleStatus::SetWheelColliders(bool on) {
  BicycleController* c = bicycleController.Get();
  if (!c) return;
  for (fw::GameObject* wheel : {c->fPhysicsWheel.Get(), c->rPhysicsWheel.Get()})
    if (wheel)
      if (auto* sphere = wheel->GetComponent<fw::SphereCollider>()) sphere->SetEnabled(on);
}

// The frame is made to fall as a loose box: no wheel colliders, centre of mass at the box's
// centre, no controller. This happens even without a rag-doll to spawn; the rider is hidden only
// once a doll exists, so a failed spawn leaves the rider visible.
void BicycleStatus::ThrowOff() {
  SetWheelColliders(false);
  fw::Rigidbody* body = rb.Get();
  if (body)
    if (auto* box = gameObject()->GetComponent<fw::BoxCollider>()) body->SetCenterOfMass(box->center());
  if (BicycleController* c = bicycleController.Get()) c->SetEnabled(false);
  if (fw::GameObject* extra = inactiveColliders.Get()) extra->SetActive(true);
  if (ragdollPrefab.empty()) return;
  // A doll is built in its rider's space, so it starts where the rider was; a bicycle without
  // a rider throws one from its frame.
  const fw::Transform& from = rider ? rider->transform() : transform();
  fw::SpawnPose pose;
  pose.position = from.position();
  pose.rotation = from.rotation();
  auto spawned = engine().scenes().loader().InstantiatePrefab(ragdollPrefab, nullptr, pose);
  if (!spawned) {
    fw::Log::Error("bicycle {}: rag-doll {}: {}", gameObject()->name, ragdollPrefab, spawned.error());
    return;
  }
  instantiatedRagdoll = spawned.value();
  fw::Log::Debug("bicycle {}: rider thrown off as {}", gameObject()->name, ragdollPrefab);
  if (fw::GameObject* r = rider.Get()) r->SetActive(false);
  fw::Random& random = engine().random();
  const glm::vec3 forward = transform().forward();
  for (fw::Rigidbody* part : spawned.value()->GetComponentsInChildren<fw::Rigidbody>(true)) {
    part->SetKinematic(false);
    glm::vec3 push = forward + random.Range(0.3f, 0.5f) * glm::vec3(0, 1, 0);
    if (glm::dot(push, push) > 1e-12f) push = glm::normalize(push);
    // Twice the throwing threshold, so 20 at the default of 10. Each part gets the same impulse
    // whatever its mass, so light limbs fly faster than heavy ones.
    part->AddForce(push * impactThreshold * 2.0f, fw::ForceMode::Impulse);
    // Drawn in separate statements because C++ does not fix the order in which arguments are
    // evaluated. With x held at 1 the axis never has zero length when normalised.
    const float v = random.Range(-1.0f, 1.0f);
    const float w = random.Range(-1.0f, 1.0f);
    part->AddTorque(glm::normalize(glm::vec3(1.0f, v, w)) * torquePower, fw::ForceMode::Impulse);
  }
}

// Undoes ThrowOff step by step. The bicycle may still be tilted and frozen at this point; the
// stand routine started right after it rights the frame and lifts the constraints.
void BicycleStatus::Remount() {
  SetWheelColliders(true);
  BicycleController* c = bicycleController.Get();
  if (c && c->usable()) c->SetEnabled(true);
  if (fw::Rigidbody* body = rb.Get(); body && c) body->SetCenterOfMass(c->centerOfMassOffset);
  if (fw::GameObject* extra = inactiveColliders.Get()) extra->SetActive(false);
  if (fw::GameObject* doll = instantiatedRagdoll.Get()) engine().world().Destroy(doll);
  if (fw::GameObject* r = rider.Get()) r->SetActive(true);
  instantiatedRagdoll.Reset();
}

fw::Routine BicycleStatus::Stand(bool on) {
  float t = 0;
  if (on) {
    m_parked = false;
    while (true) {
      // At 5 per second the righting takes about a fifth of a second.
      t += 5.0f * time().deltaTime;
      if (t > 1.0f) break;
      if (fw::Rigidbody* body = rb.Get()) {
        const glm::vec3 e = transform().eulerAngles();
        // Keeps pitch and heading and removes only the roll. Each step starts from the current
        // rotation with a growing share, so the roll closes in on zero faster towards the end.
        body->MoveRotation(glm::slerp(body->rotation(), fw::Transform::EulerToQuat({e.x, e.y, 0}), t));
      }
      co_await fw::NextFrame();
    }
    // Checked again here because frames have passed since the routine began.
    if (BicycleController* c = bicycleController.Get(); c && c->usable() && !dislodged) c->SetEnabled(true);
    if (fw::Rigidbody* body = rb.Get()) body->SetConstraints(fw::RigidbodyConstraints::None);
    co_return;
  }
  while (true) {
    t += 5.0f * time().deltaTime;
    if (t > 1.0f) break;
    // The controller is still enabled during this loop and is switched off only once the bar has
    // been turned.
    if (BicycleController* c = bicycleController.Get()) c->customSteerAxis = -t;
    co_await fw::NextFrame();
  }
  if (BicycleController* c = bicycleController.Get()) c->SetEnabled(false);
  co_await fw::WaitForSeconds(1.0f);
  float l = 0;
  while (l < 1.0f) {
    l += 5.0f * time().deltaTime;
    if (fw::Rigidbody* body = rb.Get()) {
      const glm::vec3 e = transform().eulerAngles();
      // The last step can overshoot, say from 0.96 to 1.04, so the share is capped to keep the
      // lean at 5 degrees.
      body->MoveRotation(fw::Transform::EulerToQuat({e.x, e.y, 5.0f * std::min(l, 1.0f)}));
    }
    co_await fw::NextFrame();
  }
  if (fw::Rigidbody* body = rb.Get()) {
    const glm::vec3 e = transform().eulerAngles();
    body->MoveRotation(fw::Transform::EulerToQuat({e.x, e.y, 5.0f}));
    body->SetConstraints(fw::RigidbodyConstraints::FreezeAll);
  }
  // Set last, so GetBackOn refuses until the bicycle is frozen in place.
  m_parked = true;
}
