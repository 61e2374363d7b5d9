/*
 * Moves an upright capsule by sweeping it through the physics world in three passes: up by the
 * step height and any rise, sideways, then back down by the step and any fall. One MoveState runs
 * through the passes and gathers contact flags and touched colliders. Move then writes the
 * transform, the physics object and the cached results, and only after that notifies the
 * components. The grounded result of one Move decides whether the next may step up.
 */
#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/controller_collider_hit.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace fw {
namespace {

// Kept between the swept capsule and what it stopped at, so the next sweep starts clear.
constexpr float kContactOffset = 1e-3f;
// Bounds the work in tight corners: motion still left after the fifth contact is dropped.
constexpr int kMaxSlides = 5;

// The pass decides what a contact means: Up ends at it, Down may rest on it, and Side climbs it or
// treats it as a wall.
enum class Pass { Up, Side, Down };

// Holds a Ref because a hit handler may destroy the collider before its turn to be reported.
struct Touch {
  Ref<Collider> collider;
  glm::vec3 point;
  glm::vec3 normal;
};

struct MoveState {
  detail::WorldImpl& impl;
  detail::ColliderRecord& rec;
  float cosSlope;
  CollisionFlags flags = CollisionFlags::None;
  std::vector<Touch> touches;

  // A collider met again, in the same pass or a later one, keeps the point and normal of its first
  // contact.
  void Record(const detail::SweepResult& hit) {
    Collider* c = hit.record->collider;
    for (const Touch& t : touches)
      if (t.collider.Get() == c) return;
    touches.push_back({Ref<Collider>(c), hit.point, hit.normal});
  }

  /// Sweeps pos along motion, sliding along what it meets; returns the end position.
  glm::vec3 Slide(glm::vec3 pos, const glm::vec3& motion, Pass pass) {
    glm::vec3 remaining = motion;
    glm::vec3 previousNormal(0);
    bool havePrevious = false;
    for (int i = 0; i < kMaxSlides; ++i) {
      float len = glm::length(remaining);
      if (len < 1e-6f) break;
      glm::vec3 dir = remaining / len;
      detail::SweepResult hit = impl.SweepController(rec, pos, pos + remaining);
      if (!hit.hit) {
        pos += remaining;
        break;
      }
      Record(hit);
      // Stops just short of the surface: a hit at fraction 0.5 of a 2-unit sweep travels 0.999.
      // The lower bound of zero keeps a capsule already within the offset from being moved
      // backwards.
      float travel = std::max(0.0f, hit.fraction * len - kContactOffset);
      pos += dir * travel;
      glm::vec3 n = hit.normal;
      // The second test matters for a slopeLimit of 90, where cosSlope is about 0 and a vertical
      // wall would otherwise count as ground.
      bool walkable = n.y >= cosSlope && n.y > 1e-3f;
      if (pass == Pass::Up) {
        if (n.y < 0) flags = flags | CollisionFlags::Above;
        else flags = flags | CollisionFlags::Sides;
        // No sliding on the way up, so the lift never adds sideways motion.
        break;
      }
      if (pass == Pass::Down) {
        if (walkable) {
          flags = flags | CollisionFlags::Below;
          break;  // standing: gravity does not slide us down gentle slopes
        }
        // Ground too steep to stand on falls through to the slide below with its real normal,
        // which carries the capsule down the slope.
        flags = flags | CollisionFlags::Sides;
      } else if (walkable) {
        flags = flags | CollisionFlags::Below;
      } else {
        flags = flags | (n.y < -0.5f ? CollisionFlags::Above : CollisionFlags::Sides);
        // Too steep to climb: treat it as a wall so that sideways motion cannot lift us.
        glm::vec3 flat(n.x, 0, n.z);
        float fl = glm::length(flat);
        // A normal with almost no horizontal part gives no wall direction to slide along, so the
        // pass ends.
        if (fl < 1e-4f) break;
        n = flat / fl;
      }
      glm::vec3 leftover = remaining - dir * travel;
      // Removes the part of the leftover that points into the surface: (1, 0, 1) against normal
      // (-1, 0, 0) leaves (0, 0, 1).
      glm::vec3 slid = leftover - n * glm::dot(leftover, n);
      if (havePrevious && glm::dot(slid, previousNormal) < 0) {
        // Wedged between two surfaces: follow the crease between them.
        glm::vec3 crease = glm::cross(previousNormal, n);
        float cl = glm::length(crease);
        // Nearly parallel normals have no usable crease.
        if (cl < 1e-4f) break;
        crease /= cl;
        slid = crease * glm::dot(leftover, crease);
      }
      // Compared with the pass's original motion, not the last leftover, so several deflections in
      // a row cannot turn the capsule round.
      if (glm::dot(slid, motion) <= 0) break;  // never back up
      remaining = slid;
      previousNormal = n;
      havePrevious = true;
    }
    return pos;
  }
};

}  // namespace

void CharacterController::Describe(TypeBuilder<CharacterController>& t) {
  // The member is inherited, so its pointer has type PhysicMaterial Collider::*; the cast makes it
  // a CharacterController member. Base<Collider> is not described here, which leaves isTrigger out
  // of the fields.
  t.Field("material", static_cast<PhysicMaterial CharacterController::*>(&CharacterController::material));
  t.Field("center", &CharacterController::center);
  t.Field("radius", &CharacterController::radius);
  t.Field("height", &CharacterController::height);
  t.Field("slopeLimit", &CharacterController::slopeLimit);
  t.Field("stepOffset", &CharacterController::stepOffset);
  t.Field("skinWidth", &CharacterController::skinWidth);
  t.Field("minMoveDistance", &CharacterController::minMoveDistance);
  t.Field("enableOverlapRecovery", &CharacterController::enableOverlapRecovery);
  t.Field("interpolation", &CharacterController::interpolation);
}

ColliderShape CharacterController::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = 1;
  return s;
}

void CharacterController::OnEnable() {
  if (auto* world = engine().GetSystem<PhysicsWorld>()) world->impl().AddCollider(*this, true);
}

void CharacterController::OnDisable() {
  // m_physics is null if no world took the collider, and then there is nothing to remove.
  if (m_physics) m_physics->impl->RemoveCollider(*this);
}

CollisionFlags CharacterController::Move(const glm::vec3& delta) {
  float dt = time().deltaTime;
  if (!m_physics || !m_physics->object) {
    // No world to collide with: move freely.
    transform().SetPosition(transform().position() + delta);
    m_velocity = dt > 0 ? delta / dt : glm::vec3(0);
    m_flags = CollisionFlags::None;
    m_isGrounded = false;
    return m_flags;
  }
  detail::WorldImpl& impl = *m_physics->impl;
  detail::ColliderRecord& rec = *m_physics;
  impl.SyncController(rec);
  // Tested again because the check above ran before the sync. The flags of the previous Move are
  // returned unchanged.
  if (!rec.object) return m_flags;

  glm::vec3 startPosition = transform().position();
  // Sweeps work on the capsule's centre while the transform holds the object's position, so only
  // the displacement is carried from one to the other.
  glm::vec3 startCenter = impl.ControllerCenter(rec);
  glm::vec3 pos = enableOverlapRecovery ? impl.Depenetrate(rec, startCenter) : startCenter;
  float length = glm::length(delta);
  // Too short to sweep: only the overlap correction is applied. Velocity becomes zero, but flags
  // and grounded state stay as they were, so a tiny move does not lose the ground.
  if (length < minMoveDistance) {
    if (pos != startCenter) transform().SetPosition(startPosition + (pos - startCenter));
    impl.PlaceOwnObject(rec);
    m_velocity = glm::vec3(0);
    return m_flags;
  }

  MoveState state{impl, rec, std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f))), CollisionFlags::None, {}};
  const glm::vec3 up(0, 1, 0);
  float vertical = delta.y;
  glm::vec3 horizontal(delta.x, 0, delta.z);
  std::vector<glm::vec3> path{pos};

  // Up: the step offset (only from the ground and when going somewhere), plus any rise.
  float stepUp = m_isGrounded && glm::length(horizontal) > 1e-6f ? std::clamp(stepOffset, 0.0f, height) : 0.0f;
  // Example: grounded, stepOffset 0.3, delta (0.1, -0.05, 0) gives a rise of 0.3 and, if nothing
  // blocks it, a drop of 0.35.
  float rise = stepUp + std::max(vertical, 0.0f);
  float lifted = 0;
  if (rise > 0) {
    glm::vec3 before = pos;
    pos = state.Slide(pos, up * rise, Pass::Up);
    // Only the step is given back later, not the requested rise: with a step of 0.3 and a rise of
    // 0.2, a clear lift of 0.5 returns 0.3 and nets 0.2. A low ceiling shortens the lift and so
    // the drop.
    lifted = std::min(stepUp, std::max(0.0f, pos.y - before.y));
    path.push_back(pos);
  }
  // Side: the horizontal part, sliding along walls and up walkable slopes.
  if (glm::length(horizontal) > 0) {
    pos = state.Slide(pos, horizontal, Pass::Side);
    path.push_back(pos);
  }
  // Down: back down by the step taken, plus any fall; this is where ground is found.
  float drop = lifted + std::max(-vertical, 0.0f);
  if (drop > 0) {
    pos = state.Slide(pos, -up * drop, Pass::Down);
    path.push_back(pos);
  }

  // Includes the overlap correction, which therefore also shows up in the velocity.
  glm::vec3 moved = pos - startCenter;
  transform().SetPosition(startPosition + moved);
  impl.PlaceOwnObject(rec);
  // Follows the legs actually swept, since a straight line from start to end could miss a trigger
  // crossed while stepping up.
  for (size_t i = 1; i < path.size(); ++i) impl.CollectSweptTriggers(rec, path[i - 1], path[i]);
  m_velocity = dt > 0 ? moved / dt : glm::vec3(0);
  // Stored before the handlers run, so they read this Move's results.
  m_flags = state.flags;
  m_isGrounded = HasFlag(m_flags, CollisionFlags::Below);

  if (!state.touches.empty()) {
    Ref<CharacterController> self(this);
    // Length is not zero here: a touch needs a pass that swept, and a zero delta runs none.
    glm::vec3 moveDirection = delta / length;
    for (const Touch& t : state.touches) {
      Collider* c = t.collider.Get();
      if (!c || !self) continue;
      ControllerColliderHit hit;
      hit.controller = this;
      hit.collider = c;
      hit.rigidbody = c->attachedRigidbody();
      hit.gameObject = c->gameObject();
      hit.point = t.point;
      hit.normal = t.normal;
      hit.moveDirection = moveDirection;
      hit.moveLength = length;
      // Copied as Refs because a handler may add or remove components, which would upset a loop
      // over the live list.
      std::vector<Ref<Component>> targets;
      for (auto& comp : gameObject()->components()) targets.emplace_back(comp.get());
      for (auto& target : targets) {
        Component* comp = target.Get();
        // The collider is checked for each target, as the handler before may have destroyed it.
        if (comp && comp->isActiveAndEnabled() && !comp->isDestroyRequested() && t.collider)
          comp->OnControllerColliderHit(hit);
      }
    }
  }
  return m_flags;
}

FW_REGISTER_COMPONENT(CharacterController)

}  // namespace fw
