#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/pose_interpolator.h"

namespace fw {
namespace detail {

bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                  const btCollisionObjectWrapper* w1, int partId1, int index1);

WorldImpl::WorldImpl(Engine& e) : engine(e) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(ToBt(gravity));
  world->getPairCache()->setOverlapFilterCallback(&filter);
  // Static colliders are refreshed by hand when they move; nothing else needs every AABB.
  world->setForceUpdateAllAabbs(false);
  btContactSolverInfo& info = world->getSolverInfo();
  info.m_numIterations = 6;
  info.m_restitutionVelocityThreshold = 2.0f;
  layerMasks.fill(~0u);
  // Friction and bounce come from our materials, chosen per contact (static or sliding).
  gContactAddedCallback = &ContactAdded;
}

WorldImpl::~WorldImpl() {
  // Components may outlive the world (a system torn down first): cut every link so that they
  // turn inert instead of reaching into freed memory.
  for (auto& j : joints) {
    DestroyConstraint(*j);
    j->joint->m_physics = nullptr;
  }
  joints.clear();
  for (auto& c : colliders) {
    if (c->inWorld) world->removeCollisionObject(c->object.get());
    c->inWorld = false;
    if (c->body && c->body->compound && c->shape) c->body->compound->removeChildShape(c->shape.get());
    c->collider->gameObject()->RemoveWatcher(c.get());
    c->collider->m_physics = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld) world->removeRigidBody(b->body.get());
    b->rigidbody->m_physics = nullptr;
  }
  stepped.clear();
  changed.clear();
  colliders.clear();
  bodies.clear();
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
}

uint64_t PoseSignature(const Transform& t, const Transform* stopAt) {
  // The whole chain is what every static collider and body asks for each step; the transform
  // keeps that one current itself. Only a body's compound children walk their part of it.
  if (!stopAt) return t.chainVersion();
  uint64_t sig = 1469598103934665603ull;
  for (const Transform* p = &t; p && p != stopAt; p = p->parent()) {
    sig = (sig ^ p->version()) * 1099511628211ull;
    sig = (sig ^ reinterpret_cast<uintptr_t>(p)) * 1099511628211ull;
  }
  return sig;
}

}  // namespace detail

// A thousand passes is far beyond what any setting needs: more is a damaged value.
constexpr int kMaxSolverIterations = 1000;

PhysicsWorld::PhysicsWorld(Engine& engine)
    : m_impl(std::make_unique<detail::WorldImpl>(engine)), m_poses(std::make_unique<detail::PoseInterpolator>()) {
  engine.simulation().Register("solverIterations", [this] { return static_cast<double>(solverIterations()); },
                               [this](double n) {
                                 if (n != std::floor(n) || n < 1 || n > kMaxSolverIterations) return false;
                                 SetSolverIterations(static_cast<int>(n));
                                 return true;
                               });
}

PhysicsWorld::~PhysicsWorld() { m_impl->engine.simulation().Unregister("solverIterations"); }

void PhysicsWorld::FixedStep(float dt) {
  m_poses->Restore(*m_impl);  // a step outside the frame loop (tests, tools) simulates from the real pose
  m_impl->Step(dt);
  m_sinceStep -= dt;
  m_poses->Record(*m_impl);
}

void PhysicsWorld::BeginFrame() { m_sinceStep += m_impl->engine.time().deltaTime; }

void PhysicsWorld::AfterUpdate() {
  double step = m_impl->engine.time().fixedDeltaTime;
  // The engine drops time it cannot catch up on; so does this copy of its accumulator.
  m_sinceStep = std::clamp(m_sinceStep, 0.0, step);
  float alpha = step > 0 ? static_cast<float>(m_sinceStep / step) : 1.0f;
  m_poses->Apply(*m_impl, alpha);
}

void PhysicsWorld::EndFrame() { m_poses->Restore(*m_impl); }

glm::vec3 PhysicsWorld::gravity() const { return m_impl->gravity; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  m_impl->gravity = g;
  m_impl->world->setGravity(detail::ToBt(g));
  // Bullet skips sleeping bodies; they must fall once woken too.
  for (auto& b : m_impl->bodies) m_impl->ApplyBodyFlags(*b);
}

int PhysicsWorld::solverIterations() const { return m_impl->world->getSolverInfo().m_numIterations; }

void PhysicsWorld::SetSolverIterations(int iterations) {
  if (iterations < 1) {
    Log::Warning("physics: solver iterations {} raised to 1", iterations);
    iterations = 1;
  }
  m_impl->world->getSolverInfo().m_numIterations = iterations;
}

bool PhysicsWorld::queriesHitTriggers() const { return m_impl->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { m_impl->queriesHitTriggers = hit; }

float PhysicsWorld::bounceThreshold() const { return m_impl->world->getSolverInfo().m_restitutionVelocityThreshold; }
void PhysicsWorld::SetBounceThreshold(float speed) {
  m_impl->world->getSolverInfo().m_restitutionVelocityThreshold = std::max(0.0f, speed);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  FW_ASSERT(a >= 0 && a < 32 && b >= 0 && b < 32, "layer out of range");
  auto& m = m_impl->layerMasks;
  uint32_t before = m[static_cast<size_t>(a)];
  if (ignore) {
    m[static_cast<size_t>(a)] &= ~(1u << b);
    m[static_cast<size_t>(b)] &= ~(1u << a);
  } else {
    m[static_cast<size_t>(a)] |= 1u << b;
    m[static_cast<size_t>(b)] |= 1u << a;
  }
  if (m[static_cast<size_t>(a)] != before) m_impl->ReaddAll();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  FW_ASSERT(a >= 0 && a < 32 && b >= 0 && b < 32, "layer out of range");
  return (m_impl->layerMasks[static_cast<size_t>(a)] & (1u << b)) == 0;
}

uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
  FW_ASSERT(layer >= 0 && layer < 32, "layer out of range");
  return m_impl->layerMasks[static_cast<size_t>(layer)];
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers, RaycastHit* hit) {
  return m_impl->Raycast(origin, direction, maxDistance, layerMask, triggers, hit);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
  return m_impl->RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                              uint32_t layerMask, QueryTriggerInteraction triggers, RaycastHit* hit) {
  return m_impl->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers, hit);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
  return m_impl->OverlapSphere(center, radius, layerMask, triggers);
}

void PhysicsWorld::SyncTransforms() {
  m_poses->Restore(*m_impl);  // the simulation takes the simulated poses, never the drawn ones
  m_impl->SyncBeforeStep(0);
}

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return *m_impl->world; }

size_t PhysicsWorld::bodyCount() const { return m_impl->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return m_impl->colliders.size(); }

}  // namespace fw
