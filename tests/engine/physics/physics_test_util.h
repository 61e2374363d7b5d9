/*
 * Gives physics tests short builders for their scenes and a way to inspect the messages that
 * result. The builders spawn an object, place it, add and size its collider and then refresh the
 * shape. A PhysicsRecorder turns the callbacks on its own object into PhysicsEvent entries in a
 * vector the test owns, so several recorders can share one list in order of arrival. After running
 * frames, the test narrows that list with Of and reads it directly or through Others.
 */
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/controller_collider_hit.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "support/test_context.h"

namespace fw::testing {

/// One physics message as a recorder saw it.
struct PhysicsEvent {
  std::string kind;  ///< "triggerEnter", "triggerExit", "collisionEnter", "controllerHit"
  std::string self;
  std::string other;
  double time = 0;
  glm::vec3 vector{0};  ///< relative velocity (collision) or normal (controller hit)
};

/// Writes every physics message its object receives to a shared list.
class PhysicsRecorder : public Component {
  FW_COMPONENT(PhysicsRecorder)
 public:
  // Not owned: the vector must outlive every message sent to this component. While it is null,
  // messages are dropped.
  std::vector<PhysicsEvent>* sink = nullptr;

  void OnTriggerEnter(Collider& other) override { Add("triggerEnter", other.gameObject()->name, {}); }
  void OnTriggerExit(Collider& other) override { Add("triggerExit", other.gameObject()->name, {}); }
  void OnCollisionEnter(const Collision& c) override { Add("collisionEnter", c.collider->gameObject()->name, c.relativeVelocity); }
  void OnControllerColliderHit(const ControllerColliderHit& h) override {
    Add("controllerHit", h.collider->gameObject()->name, h.normal);
  }

 private:
  void Add(const char* kind, const std::string& other, glm::vec3 v) {
    // Stamped with the fixed-step clock, so times can be compared with analytic results to within
    // a few steps.
    if (sink) sink->push_back({kind, gameObject()->name, other, time().fixedTime, v});
  }
};

// Needs a context created with physics on, because the looked-up pointer is dereferenced directly.
inline PhysicsWorld& PhysicsOf(TestContext& ctx) { return *ctx.engine().GetSystem<PhysicsWorld>(); }

// Static only as long as no Rigidbody is added; several tests add one to the returned object to
// get a moving box.
inline GameObject* StaticBox(TestContext& ctx, const std::string& name, glm::vec3 position, glm::vec3 size,
                             glm::quat rotation = glm::quat(1, 0, 0, 0), int layer = 0) {
  GameObject* go = ctx.Spawn(name);
  go->SetLayer(layer);
  go->transform().SetPositionAndRotation(position, rotation);
  go->AddComponent<BoxCollider>()->SetSize(size);
  go->GetComponent<BoxCollider>()->RefreshShape();
  return go;
}

inline Rigidbody* Ball(TestContext& ctx, const std::string& name, glm::vec3 position, float radius = 0.5f,
                       float mass = 1.0f, int layer = 0) {
  GameObject* go = ctx.Spawn(name);
  go->SetLayer(layer);
  go->transform().SetPosition(position);
  go->AddComponent<SphereCollider>()->SetRadius(radius);
  go->GetComponent<SphereCollider>()->RefreshShape();
  auto* rb = go->AddComponent<Rigidbody>();
  rb->SetMass(mass);
  return rb;
}

// Keeps the original order. An empty self accepts the events of every recorder.
inline std::vector<PhysicsEvent> Of(const std::vector<PhysicsEvent>& events, const std::string& kind,
                                    const std::string& self = {}) {
  std::vector<PhysicsEvent> out;
  for (auto& e : events)
    if (e.kind == kind && (self.empty() || e.self == self)) out.push_back(e);
  return out;
}

inline std::vector<std::string> Others(const std::vector<PhysicsEvent>& events) {
  std::vector<std::string> out;
  for (auto& e : events) out.push_back(e.other);
  return out;
}

}  // namespace fw::testing
