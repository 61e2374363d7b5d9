#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/query_trigger_interaction.h"
#include "engine/physics/raycast_hit.h"

namespace fw {

class Collider;
class Engine;
class PhysicsWorld;

/// Queries and settings of the current engine's physics world, for game code. Without a
/// PhysicsWorld in the current engine the queries find nothing (with one warning in the log)
/// and the settings read as defaults. Directions need not be normalised. Main thread only.
class Physics {
 public:
  static constexpr int kDefaultLayer = 0;
  static constexpr int kIgnoreRaycastLayer = 2;
  /// Every layer but Ignore Raycast: what queries see when they name no mask.
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
  static constexpr uint32_t kAllLayers = ~0u;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  /// Longer rays are cut here (single precision keeps hit points accurate to about 1 mm).
  static constexpr float kMaxRayDistance = 10000.0f;

  /// The current engine's world, or null.
  static PhysicsWorld* world();

  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kInfinity,
                      uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Nearest first.
  static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                         float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                              uint32_t layerMask = kAllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& g);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  static int defaultSolverIterations();
  static void SetDefaultSolverIterations(int iterations);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);
  static void SyncTransforms();
};

/// Adds the physics world to an engine (once; a second call does nothing). Add it before
/// loading scenes that hold physics components: they join the world when they are enabled.
void AddPhysics(Engine& engine);

}  // namespace fw
