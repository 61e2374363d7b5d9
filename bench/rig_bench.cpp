#include <benchmark/benchmark.h>

#include <vector>

#include "engine/animation/ik_constraints.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/bike_rig/bicycle_sounds.h"
#include "game/bike_rig/bicycle_status.h"
#include "game/bike_rig/procedural_ik_handler.h"

// The rig's whole frame (controller, status, sounds, rider pose and IK solve) on flat ground,
// pedalling, against the same bodies and joints with none of the rig's code: the bare Bullet
// floor. One frame is one physics step here.
namespace {

struct RigWorld {
  explicit RigWorld(bool rig) {
    fw::AddPhysics(engine);
    engine.time().fixedDeltaTime = 1.0f / 60.0f;
    fw::GameObject* ground = engine.world().CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<fw::BoxCollider>()->SetSize({2000, 1, 2000});
    auto spawned = engine.scenes().loader().InstantiatePrefab("Rig/BicycleRig");
    if (!spawned) return;
    fw::GameObject* root = spawned.value();
    bike = root->GetComponentsInChildren<BicycleController>(true).front();
    if (!rig) {
      bike->SetEnabled(false);
      for (auto* c : root->GetComponentsInChildren<BicycleStatus>(true)) c->SetEnabled(false);
      for (auto* c : root->GetComponentsInChildren<BicycleSounds>(true)) c->SetEnabled(false);
      for (auto* c : root->GetComponentsInChildren<ProceduralIKHandler>(true)) c->SetEnabled(false);
      for (auto* c : root->GetComponentsInChildren<fw::TwoBoneIKConstraint>(true)) c->SetEnabled(false);
      for (auto* c : root->GetComponentsInChildren<fw::MultiAimConstraint>(true)) c->SetEnabled(false);
      for (auto* c : root->GetComponentsInChildren<fw::MultiParentConstraint>(true)) c->SetEnabled(false);
      // Held upright and on its line the way the rig would be, so both ride the same contacts.
      bike->gameObject()->GetComponent<fw::Rigidbody>()->SetConstraints(fw::RigidbodyConstraints::FreezeRotationZ |
                                                                         fw::RigidbodyConstraints::FreezeRotationY);
    }
    frame = bike->gameObject()->GetComponent<fw::Rigidbody>();
    rear = bike->rPhysicsWheel->GetComponent<fw::Rigidbody>();
    if (!rig) {
      // As the controller's start would: wheels capped at the default spin roll no faster than 3 m/s.
      for (fw::GameObject* part : {bike->gameObject(), bike->fPhysicsWheel.Get(), bike->rPhysicsWheel.Get()})
        part->GetComponent<fw::Rigidbody>()->SetMaxAngularVelocity(fw::Rigidbody::kUnlimited);
    }
    engine.RunFrames(5);
    for (fw::GameObject* part : {bike->gameObject(), bike->fPhysicsWheel.Get(), bike->rPhysicsWheel.Get()}) {
      fw::Rigidbody* body = part->GetComponent<fw::Rigidbody>();
      start.push_back({body, body->position(), body->rotation()});
    }
  }
  /// Back where it stood, at rest: a ride of minutes would leave the ground's edge and fall for
  /// the rest of the run, touching nothing, which is no measure of riding.
  void BackToStart() {
    for (const Pose& p : start) {
      p.body->MovePosition(p.position);
      p.body->MoveRotation(p.rotation);
      p.body->SetVelocity(glm::vec3(0));
      p.body->SetAngularVelocity(glm::vec3(0));
    }
  }
  struct Pose {
    fw::Rigidbody* body;
    glm::vec3 position;
    glm::quat rotation;
  };
  std::vector<Pose> start;
  fw::Engine engine;
  BicycleController* bike = nullptr;
  fw::Rigidbody* frame = nullptr;
  fw::Rigidbody* rear = nullptr;
};

void Ride(benchmark::State& state, bool rig) {
  RigWorld w(rig);
  if (!w.bike) {
    state.SkipWithError("no rig prefab");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 600 == 0) {  // back to the start every ten seconds: the same ride over and over
      state.PauseTiming();
      w.BackToStart();
      state.ResumeTiming();
    }
    if (rig) {
      w.bike->rawCustomAccelerationAxis = 1;
      w.bike->customAccelerationAxis = 1;
    } else {
      // The rig's own drive, so that the bare bodies ride as fast: its torque on the rear wheel
      // and its push on the frame below the relaxed top speed.
      w.rear->AddTorque(w.bike->transform().right() * w.bike->torque);
      if (glm::length(w.frame->velocity()) < w.bike->topSpeed * w.bike->relaxedSpeed)
        w.frame->AddForce(w.bike->transform().forward() * w.bike->accelerationCurve.Evaluate(1));
    }
    w.engine.Frame();
  }
  // What was ridden, so that two builds are compared on the same ride.
  state.counters["speed"] = glm::length(w.frame->velocity());
  state.counters["height"] = w.frame->position().y;
}

}  // namespace

static void BM_RigFrame(benchmark::State& state) { Ride(state, true); }
static void BM_BareRigBodiesAndJoints(benchmark::State& state) { Ride(state, false); }
BENCHMARK(BM_RigFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareRigBodiesAndJoints)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
