#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine_system.h"
#include "engine/physics/query_trigger_interaction.h"
#include "engine/physics/raycast_hit.h"

class btDiscreteDynamicsWorld;

namespace fw {

class Engine;
class Collider;
namespace detail {
class WorldImpl;
class PoseInterpolator;
}

/// The rigid-body world on Bullet. It steps once per fixed step of the frame loop with the
/// step length the engine passes (engine.time().fixedDeltaTime, changeable at run time), then
/// writes dynamic bodies back to their Transforms and dispatches trigger and collision events
/// in a stable order: trigger exits, trigger enters, collision enters, each sorted by the
/// colliders' serials; every event goes to the components on both colliders' objects (and on
/// the objects of their bodies). Before each step it picks up Transforms moved by game code.
///
/// Layers: the object's layer (0-31). Two layers collide unless IgnoreLayerCollision says
/// otherwise; the matrix is symmetric. Main thread only.
class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  const char* name() const override { return "PhysicsWorld"; }
  void FixedStep(float dt) override;
  /// Moving bodies and controllers are drawn between their last two steps (see
  /// RigidbodyInterpolation): the drawn poses go into their Transforms after Update and the
  /// simulated ones come back at the end of the frame.
  void BeginFrame() override;
  void AfterUpdate() override;
  void EndFrame() override;

  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& g);
  /// Velocity and position iterations of the contact and joint solver. Default 6.
  int solverIterations() const;
  void SetSolverIterations(int iterations);
  /// Whether queries report triggers when they do not say (default true).
  bool queriesHitTriggers() const;
  void SetQueriesHitTriggers(bool hit);
  /// Contacts closing slower than this (units/s) do not bounce. Default 2.
  float bounceThreshold() const;
  void SetBounceThreshold(float speed);

  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  /// The layers that collide with this one.
  uint32_t LayerCollisionMask(int layer) const;

  /// maxDistance is cut at Physics::kMaxRayDistance.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
               QueryTriggerInteraction triggers, RaycastHit* hit = nullptr);
  /// Every hit along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                     uint32_t layerMask, QueryTriggerInteraction triggers);
  bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                  uint32_t layerMask, QueryTriggerInteraction triggers, RaycastHit* hit = nullptr);
  /// Colliders overlapping the sphere, ordered by serial.
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                       QueryTriggerInteraction triggers);
  /// Applies Transform changes made since the last step now, so that queries see them.
  void SyncTransforms();

  size_t bodyCount() const;
  size_t colliderCount() const;

  /// For the components and the physics sources.
  detail::WorldImpl& impl() { return *m_impl; }
  /// Bullet's own world, for benches that hold a step against Bullet's part of it.
  btDiscreteDynamicsWorld& bulletWorld();

 private:
  std::unique_ptr<detail::WorldImpl> m_impl;
  std::unique_ptr<detail::PoseInterpolator> m_poses;
  double m_sinceStep = 0;  // game time since the last step, as the engine's accumulator holds it
};

}  // namespace fw
