/*
 * Times inverse kinematics on one prefab rider by moving its two foot targets and calling each
 * constraint's Solve directly; no engine frame runs, so the loop measures the target moves, the
 * solves and one bone lookup.
 */
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/animation/ik_constraints.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"

// One frame of a rig rider's IK: the hips, chest, both feet on pedals turning a crank circle,
// both hands and the head, solved in the order LateUpdate runs them.
static void BM_RigRiderIKSolve(benchmark::State& state) {
  fw::Engine engine;
  auto rider = engine.scenes().loader().InstantiatePrefab("Riders/RigSkin1");
  if (!rider) {
    state.SkipWithError(rider.error().c_str());
    return;
  }
  fw::Transform& root = rider.value()->transform();
  fw::Transform* feet[2] = {root.Find("IK Targets/Foot Target L"), root.Find("IK Targets/Foot Target R")};
  // Saved once before the loop, so each pass offsets from the same centre and the feet keep to
  // their circle instead of drifting.
  glm::vec3 rest[2] = {feet[0]->localPosition(), feet[1]->localPosition()};
  auto parents = engine.world().FindObjectsOfType<fw::MultiParentConstraint>();
  auto chains = engine.world().FindObjectsOfType<fw::TwoBoneIKConstraint>();
  auto aims = engine.world().FindObjectsOfType<fw::MultiAimConstraint>();
  float crank = 0;
  for (auto _ : state) {
    crank += 0.1f;
    for (int s = 0; s < 2; ++s) {
      // The feet stay half a turn apart: on the first pass the left is at 0.1 rad and the right at
      // about 3.24.
      float a = crank + static_cast<float>(s) * 3.14159f;
      feet[s]->SetLocalPosition(rest[s] + glm::vec3(0, 0.08f * std::cos(a), 0.08f * std::sin(a)));
    }
    for (auto* c : parents) c->Solve();
    for (auto* c : chains) c->Solve();
    for (auto* c : aims) c->Solve();
    benchmark::DoNotOptimize(root.Find("Hips/Upper Leg L/Lower Leg L/Foot L")->position());
  }
}
BENCHMARK(BM_RigRiderIKSolve)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
