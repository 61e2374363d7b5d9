/*
 * Forwards static calls to the PhysicsWorld of the current engine, which is looked up again on
 * each call, so no world pointer is kept here. Without a world, queries return false or an empty
 * list, setters do nothing and getters return fixed defaults. Queries and setters share a lookup
 * that logs a warning, while getters and SyncTransforms stay silent.
 */
#include "engine/physics/physics.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace fw {
namespace {

PhysicsWorld* WorldOrWarn() {
  PhysicsWorld* w = Physics::world();
  if (!w) {
    // Never reset, so the warning appears once per process, even if a later engine also lacks a
    // world.
    static bool warned = false;
    if (!warned) {
      warned = true;
      Log::Warning("physics: a query ran without a PhysicsWorld in the engine (call fw::AddPhysics); it finds nothing");
    }
  }
  return w;
}

}  // namespace

PhysicsWorld* Physics::world() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<PhysicsWorld>() : nullptr;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  PhysicsWorld* w = WorldOrWarn();
  // The null result pointer asks for the yes or no answer only.
  return w && w->Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorld* w = WorldOrWarn();
  // Without a world, hit is left untouched, so callers must check the return value before reading
  // it.
  return w && w->Raycast(origin, direction, maxDistance, layerMask, triggers, &hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorld* w = WorldOrWarn();
  return w ? w->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                         float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorld* w = WorldOrWarn();
  return w && w->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers, &hit);
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  PhysicsWorld* w = WorldOrWarn();
  return w ? w->OverlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

glm::vec3 Physics::gravity() {
  PhysicsWorld* w = world();
  // The same value a new WorldImpl starts with; keep the two equal so that the reading does not
  // depend on whether a world exists.
  return w ? w->gravity() : glm::vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const glm::vec3& g) {
  if (PhysicsWorld* w = WorldOrWarn()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (PhysicsWorld* w = WorldOrWarn()) w->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  PhysicsWorld* w = world();
  return w && w->GetIgnoreLayerCollision(layerA, layerB);
}

int Physics::defaultSolverIterations() {
  PhysicsWorld* w = world();
  return w ? w->solverIterations() : 6;
}

void Physics::SetDefaultSolverIterations(int iterations) {
  if (PhysicsWorld* w = WorldOrWarn()) w->SetSolverIterations(iterations);
}

bool Physics::queriesHitTriggers() {
  PhysicsWorld* w = world();
  // True without a world, which matches the initial setting in WorldImpl.
  return !w || w->queriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool hit) {
  if (PhysicsWorld* w = WorldOrWarn()) w->SetQueriesHitTriggers(hit);
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = world()) w->SyncTransforms();
}

void AddPhysics(Engine& engine) {
  // Checks the engine passed in, not the current one, so the call works before that engine becomes
  // current.
  if (engine.GetSystem<PhysicsWorld>()) return;
  engine.AddSystem(std::make_unique<PhysicsWorld>(engine));
}

}  // namespace fw
