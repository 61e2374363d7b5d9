// The opponent layer's cost per physics step with ten riders, the rank projection alone, the
// physics step of a level without and with ten riders for scale, the step held against
// Bullet's own on short and long levels, and the worst frame of a rag-doll burst (five riders
// knocked over within one second).
#include <algorithm>
#include <chrono>
#include <cmath>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "engine/tween/tween_manager.h"
#include "game/opponents/ai_brain.h"
#include "game/opponents/ai_controller.h"
#include "game/race/level_data.h"

namespace {

constexpr int kRiders = 10;
constexpr float kStep = 0.02f;

// Place changes are logged; the console would be measured instead.
void Quiet() {
  fw::LogSettings quiet;
  quiet.consoleLevel = fw::LogLevel::Error;
  fw::Log::Configure(quiet);
}

// An engine with what a level needs: physics and tweens (its crowds).
void AddLevelSystems(fw::Engine& engine) {
  fw::AddPhysics(engine);
  fw::AddTweenSystem(engine);
}

// A winding 100-point track, about as long as a level's main spline.
fw::SplineComputer* MakeTrack(fw::Engine& engine) {
  auto* s = engine.world().CreateObject("track")->AddComponent<fw::SplineComputer>();
  std::vector<glm::vec3> pts;
  for (int i = 0; i < 100; ++i) {
    float t = static_cast<float>(i);
    pts.emplace_back(40.0f * std::sin(t * 0.3f), 3.0f * std::sin(t * 0.7f), 20.0f * t);
  }
  s->SetPoints(pts);
  s->RebuildImmediate();
  return s;
}

struct Field {
  explicit Field(fw::Engine& engine) {
    Quiet();
    track = MakeTrack(engine);
    brain = engine.world().CreateObject("brain")->AddComponent<AiBrain>();
    brain->splineComputer = track;
    player = engine.world().CreateObject("player");
    brain->player = player;
    for (int i = 0; i < kRiders; ++i) {
      fw::GameObject* go = engine.world().CreateObject("rider");
      auto* f = go->AddComponent<fw::SplineFollower>();
      f->follow = false;
      f->SetSpline(track);
      f->SetDistance(40.0 * i);
      auto* c = go->AddComponent<AiController>();
      c->splineFollower = f;
      c->slowSpeed = 16;
      c->normalSpeed = 30;
      c->highSpeed = 40;
      c->acceleration = 30;
      brain->splineFollowers.push_back(f);
      brain->aiControllers.push_back(c);
    }
    engine.time().deltaTime = kStep;
  }
  void MovePlayer(double& p) {
    p += 0.0004;
    if (p > 0.95) p = 0.0;
    player->transform().SetPosition(track->EvaluatePosition(p) + glm::vec3(1.5f, 0, 0));
  }
  void ResetRiders() {
    for (int i = 0; i < kRiders; ++i) brain->splineFollowers[i]->SetDistance(40.0 * i);
  }
  fw::SplineComputer* track;
  AiBrain* brain;
  fw::GameObject* player;
};

// What one physics step of the race costs the opponents: every rider measures its distance,
// sets its speed, steps its follower and refreshes the player's place.
void BM_OpponentLayerStep(benchmark::State& state) {
  fw::Engine engine;
  Field field(engine);
  double p = 0.0;
  int steps = 0;
  for (auto _ : state) {
    field.MovePlayer(p);
    for (auto& c : field.brain->aiControllers) c->CheckPlayerDistance();
    if (++steps % 2000 == 0) field.ResetRiders();
  }
  state.counters["riders"] = kRiders;
}
BENCHMARK(BM_OpponentLayerStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The rank refresh alone, with the player moved every time (no reuse of the projection).
void BM_RankProjection(benchmark::State& state) {
  fw::Engine engine;
  Field field(engine);
  double p = 0.0;
  for (auto _ : state) {
    field.MovePlayer(p);
    field.brain->UpdateRank(0);
  }
}
BENCHMARK(BM_RankProjection)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// For scale: one physics step of a real level with its colliders (no riders).
void BM_PhysicsStepOfALevel(benchmark::State& state) {
  fw::EngineSettings settings;
  fw::Engine engine(settings);
  Quiet();
  AddLevelSystems(engine);
  auto level = engine.scenes().loader().InstantiatePrefab("Levels/lvl8");
  if (!level) {
    state.SkipWithError(level.error().c_str());
    return;
  }
  engine.RunFrames(2);
  auto* physics = engine.GetSystem<fw::PhysicsWorld>();
  for (auto _ : state) physics->FixedStep(kStep);
}
BENCHMARK(BM_PhysicsStepOfALevel)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same step with the race's field on it: ten riders of the real prefabs carried along the
// level's main track (kinematic bodies moved every step, as in the race). Only the physics step
// is timed; moving the riders is the opponent layer's cost, measured above.
// Ten race riders on the level's main spline, spaced along it and across the road and moved by
// the bench itself (not following), so both physics benches step the same scene.
fw::Status PlaceRiders(fw::Engine& engine, fw::SplineComputer* main, std::vector<fw::SplineFollower*>& followers) {
  for (int i = 0; i < kRiders; ++i) {
    auto rider = engine.scenes().loader().InstantiatePrefab("Opponents/Rider" + std::to_string(i % 6 + 1));
    if (!rider) return fw::MakeError(rider.error());
    auto* f = rider.value()->GetComponent<fw::SplineFollower>();
    f->follow = false;
    f->SetSpline(main);
    f->SetDistance(20.0 + 15.0 * i);
    f->SetMotionOffset(glm::vec2(-3.0f + 0.6f * static_cast<float>(i), 0.0f));
    f->followSpeed = 25.0;
    followers.push_back(f);
  }
  return {};
}

void BM_PhysicsStepOfALevelWithTenRiders(benchmark::State& state) {
  fw::EngineSettings settings;
  fw::Engine engine(settings);
  Quiet();
  AddLevelSystems(engine);
  auto level = engine.scenes().loader().InstantiatePrefab("Levels/lvl8");
  if (!level) {
    state.SkipWithError(level.error().c_str());
    return;
  }
  fw::SplineComputer* main = level.value()->GetComponent<LevelData>()->splineComputer.Get();
  std::vector<fw::SplineFollower*> followers;
  if (fw::Status placed = PlaceRiders(engine, main, followers); !placed) {
    state.SkipWithError(placed.error().c_str());
    return;
  }
  engine.RunFrames(2);
  auto* physics = engine.GetSystem<fw::PhysicsWorld>();
  int steps = 0;
  for (auto _ : state) {
    for (fw::SplineFollower* f : followers) f->Follow(kStep);
    auto t0 = std::chrono::steady_clock::now();
    physics->FixedStep(kStep);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (++steps % 1500 == 0)
      for (int i = 0; i < kRiders; ++i) followers[static_cast<size_t>(i)]->SetDistance(20.0 + 15.0 * i);
  }
  state.counters["riders"] = kRiders;
}
BENCHMARK(BM_PhysicsStepOfALevelWithTenRiders)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole physics step of a level with the ten riders against the floor under it: Bullet's
// own step of the same world, timed in the same loop (an extra step, so both see the same
// scene). The ratio should be about the same on a short and on a long level: what the engine
// adds per step must not grow with the level's static colliders.
void BM_PhysicsStepAgainstBullet(benchmark::State& state) {
  const int levelNumber = static_cast<int>(state.range(0));
  fw::EngineSettings settings;
  fw::Engine engine(settings);
  Quiet();
  AddLevelSystems(engine);
  auto level = engine.scenes().loader().InstantiatePrefab("Levels/lvl" + std::to_string(levelNumber));
  if (!level) {
    state.SkipWithError(level.error().c_str());
    return;
  }
  fw::SplineComputer* main = level.value()->GetComponent<LevelData>()->splineComputer.Get();
  std::vector<fw::SplineFollower*> followers;
  if (fw::Status placed = PlaceRiders(engine, main, followers); !placed) {
    state.SkipWithError(placed.error().c_str());
    return;
  }
  engine.RunFrames(2);
  auto* physics = engine.GetSystem<fw::PhysicsWorld>();
  btDiscreteDynamicsWorld& bullet = physics->bulletWorld();
  double engineSeconds = 0, bulletSeconds = 0;
  int steps = 0;
  for (auto _ : state) {
    for (fw::SplineFollower* f : followers) f->Follow(kStep);
    auto t0 = std::chrono::steady_clock::now();
    physics->FixedStep(kStep);
    auto t1 = std::chrono::steady_clock::now();
    bullet.stepSimulation(kStep, 0);
    auto t2 = std::chrono::steady_clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    bulletSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (++steps % 1500 == 0)
      for (int i = 0; i < kRiders; ++i) followers[static_cast<size_t>(i)]->SetDistance(20.0 + 15.0 * i);
  }
  state.counters["colliders"] = static_cast<double>(physics->colliderCount());
  state.counters["bullet_us"] = bulletSeconds / steps * 1e6;
  state.counters["over_bullet"] = bulletSeconds > 0 ? engineSeconds / bulletSeconds : 0;
}
BENCHMARK(BM_PhysicsStepAgainstBullet)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->ArgName("level")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Five riders of the real field on a real level, knocked over 0.2 s apart while the frames run:
// the worst frame of the burst and the next seconds, against a frame before it.
void BM_RagdollBurstWorstFrame(benchmark::State& state) {
  for (auto _ : state) {
    fw::EngineSettings settings;
    settings.manualFrameSeconds = 1.0 / 60.0;
    fw::Engine engine(settings);
    Quiet();
    AddLevelSystems(engine);
    auto level = engine.scenes().loader().InstantiatePrefab("Levels/lvl8");
    if (!level) {
      state.SkipWithError(level.error().c_str());
      return;
    }
    fw::SplineComputer* main = level.value()->GetComponent<LevelData>()->splineComputer.Get();
    std::vector<AiController*> riders;
    for (int i = 1; i <= 5; ++i) {
      auto rider = engine.scenes().loader().InstantiatePrefab("Opponents/Rider" + std::to_string(i));
      if (!rider) {
        state.SkipWithError(rider.error().c_str());
        return;
      }
      auto* f = rider.value()->GetComponent<fw::SplineFollower>();
      f->SetSpline(main);
      f->SetDistance(30.0 + 6.0 * i);
      f->SetMotionOffset(glm::vec2(-2.0f + static_cast<float>(i), 0.0f));
      riders.push_back(rider.value()->GetComponent<AiController>());
    }
    engine.RunFrames(30);
    using Clock = std::chrono::steady_clock;
    auto frameMs = [&engine] {
      auto t0 = Clock::now();
      engine.Frame();
      return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    double before = 0;
    for (int i = 0; i < 30; ++i) before = std::max(before, frameMs());
    double worst = 0, hitFrame = 0;
    size_t next = 0;
    for (int frame = 0; frame < 240; ++frame) {  // 4 s: the burst and the tumbling after it
      bool hit = next < riders.size() && frame == static_cast<int>(next) * 12;
      auto t0 = Clock::now();
      if (hit) riders[next++]->StopAndHit();
      engine.Frame();
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      worst = std::max(worst, ms);
      if (hit) hitFrame = std::max(hitFrame, ms);
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["worst_hit_frame_ms"] = hitFrame;
    state.counters["worst_frame_before_ms"] = before;
  }
}
BENCHMARK(BM_RagdollBurstWorstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
