// Frame cost of a synthetic level as heavy as the race's: a 600-unit road through 1,500
// static props (trees, rocks, fence posts, houses) of six materials, a sun with shadows and a
// dozen moving bodies, seen from a camera riding along the road. Counters: median and p95
// frame time, draw calls, triangles, objects drawn, static batches and heap allocations per
// frame. The OpenGL case needs a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/freewheel_bench --benchmark_filter=Level
// The "batched" argument marks the scenery static (merged per material) or leaves it loose.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "allocation_counter.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_lighting.h"


namespace {

// Counts placements, not objects: a tree makes two, so 1,500 placements give 1,000 tree parts, 500
// rocks, 250 posts and 250 houses, 2,000 objects in all.
constexpr int kProps = 1500;
constexpr float kRoadLength = 600;

// Each call makes a new material, and scenery is merged per material, so props meant to batch
// together must share one returned pointer. The shader is passed on by address and has to outlive
// the material.
fw::MaterialPtr Flat(const char* name, glm::vec4 color, const fw::Shader& shader = fw::Shader::Standard()) {
  auto m = std::make_shared<fw::Material>(name, &shader);
  m->color = color;
  return m;
}

// The road runs along +z with gentle bends; props stand beside it, 5 to 60 units off.
glm::vec3 RoadAt(float z) { return {8.0f * std::sin(z * 0.02f), 0, z}; }

// Borrowed pointers into the world of the engine last given to BuildLevel, which clears them
// first. They are good only while that engine lives.
std::vector<fw::GameObject*> g_movers;

// Fills an empty world; call it once per engine and before Run, whose Ride step needs the camera
// and the movers made here.
void BuildLevel(fw::Engine& engine, bool batched) {
  g_movers.clear();
  fw::World& w = engine.world();
  // The fixed seed gives every argument set the same level, so results can be compared. Adding,
  // removing or reordering a draw shifts all props placed after it.
  fw::Random rng(1234);
  auto* env = w.CreateObject("Environment")->AddComponent<fw::SceneLighting>();
  env->fog = true;
  env->fogStartDistance = 80;
  env->fogEndDistance = 400;
  env->Apply();
  fw::GameObject* sun = w.CreateObject("Sun");
  sun->transform().SetEulerAngles({45, 30, 0});
  sun->AddComponent<fw::Light>();

  fw::MaterialPtr grass = Flat("grass", {0.36f, 0.55f, 0.26f, 1}, *fw::Shader::Find("SimpleLit"));
  fw::MaterialPtr road = Flat("road", {0.23f, 0.23f, 0.25f, 1});
  fw::MaterialPtr bark = Flat("bark", {0.35f, 0.24f, 0.15f, 1});
  fw::MaterialPtr leaves = Flat("leaves", {0.2f, 0.45f, 0.18f, 1}, *fw::Shader::Find("SimpleLit"));
  fw::MaterialPtr rock = Flat("rock", {0.5f, 0.5f, 0.52f, 1});
  fw::MaterialPtr wood = Flat("wood", {0.6f, 0.45f, 0.3f, 1});
  fw::MaterialPtr wall = Flat("wall", {0.85f, 0.8f, 0.7f, 1});

  auto part = [&](const char* name, const char* mesh, const fw::MaterialPtr& mat, glm::vec3 pos, glm::vec3 scale,
                  float yaw, bool casts = true) {
    fw::GameObject* go = w.CreateObject(name);
    go->transform().SetPosition(pos);
    go->transform().SetEulerAngles({0, yaw, 0});
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<fw::MeshRenderer>();
    r->mesh = mesh;
    r->SetMaterial(mat);
    r->castShadows = casts;
    // Set as the object is built, before the warm-up frames in which batching takes place.
    r->isStatic = batched;
    return go;
  };
  fw::GameObject* ground = part("Ground", "Plane", grass, {0, 0, kRoadLength / 2}, {80, 1, 80}, 0, false);
  ground->GetComponent<fw::MeshRenderer>()->isStatic = false;  // one big mesh already
  // Sixty pieces, each centred in its 10-unit span by the offset of 5. The length of 10.2 makes
  // neighbours overlap a little, since the pieces are shifted sideways along the bends but not
  // turned.
  for (float z = 0; z < kRoadLength; z += 10)
    part("Road", "Box", road, RoadAt(z) + glm::vec3(0, 0.02f, 5), {6, 0.04f, 10.2f}, 0, false);
  for (int i = 0; i < kProps; ++i) {
    float z = rng.Range(0.0f, kRoadLength);
    float side = rng.Range(0.0f, 1.0f) < 0.5f ? -1.0f : 1.0f;
    // The position and the yaw are drawn for every prop, even for the fence posts that use
    // neither, so the kinds share one sequence of draws.
    glm::vec3 at = RoadAt(z) + glm::vec3(side * rng.Range(5.0f, 60.0f), 0, 0);
    float yaw = rng.Range(0.0f, 360.0f);
    switch (i % 6) {
      case 0:
      case 1: {  // tree: trunk and crown
        float h = rng.Range(3.0f, 6.0f);
        // With h = 4 the trunk is centred at height 2 and the crown at 5.
        part("Trunk", "Cylinder", bark, at + glm::vec3(0, h * 0.5f, 0), {0.3f, h * 0.5f, 0.3f}, yaw);
        part("Crown", "Sphere", leaves, at + glm::vec3(0, h + 1, 0), glm::vec3(rng.Range(2.0f, 3.5f)), yaw);
        break;
      }
      case 2:
      case 3:
        part("Rock", "Sphere", rock, at + glm::vec3(0, 0.2f, 0), glm::vec3(rng.Range(0.3f, 1.2f)), yaw);
        break;
      case 4:
        // Measured from the road's centre line, whose surface reaches 3 units to each side, so
        // posts line the edge at 4.2.
        part("Fence post", "Box", wood, RoadAt(z) + glm::vec3(side * 4.2f, 0.5f, 0), {0.15f, 1, 0.15f}, 0);
        break;
      default:
        // The extra 20 units put a house centre 25 to 80 units from the road's centre line, which
        // keeps its 8 by 10 footprint off the road.
        part("House", "Box", wall, at + glm::vec3(side * 20, 3, 0), {8, 6, 10}, yaw);
        break;
    }
  }
  // Things that move every frame: loose boxes bobbing beside the road.
  for (int i = 0; i < 12; ++i) {
    fw::GameObject* go = part("Mover", "Box", wood, RoadAt(40.0f * static_cast<float>(i)) + glm::vec3(3, 1, 0), glm::vec3(1), 0);
    // Undoes the flag that part() set in the batched case: a box merged into a static batch could
    // not follow its transform.
    go->GetComponent<fw::MeshRenderer>()->isStatic = false;
    g_movers.push_back(go);
  }

  fw::GameObject* cam = w.CreateObject("Camera");
  // Ride finds the camera through Camera::main(), which relies on this tag.
  cam->tag = "MainCamera";
  auto* c = cam->AddComponent<fw::Camera>();
  c->farClipPlane = 600;
}

// Places everything from the frame number alone, without adding to earlier positions, so a given
// frame looks the same in each run.
void Ride(int frame) {
  // Wraps at 560, after 2,240 frames, so at least 40 units of road always lie ahead of the camera.
  float z = std::fmod(frame * 0.25f, kRoadLength - 40);  // 15 units/s at 60 frames per second
  fw::Camera* cam = fw::Camera::main();
  glm::vec3 p = RoadAt(z) + glm::vec3(0, 1.6f, 0);
  // The target is 8 units further on and 0.4 lower than the eye, which tilts the view slightly
  // down and never gives a zero direction.
  glm::vec3 ahead = RoadAt(z + 8) + glm::vec3(0, 1.2f, 0);
  cam->transform().SetPosition(p);
  cam->transform().SetForward(ahead - p);
  int i = 0;
  for (fw::GameObject* go : g_movers) {
    glm::vec3 q = go->transform().position();
    // Heights swing between 0.5 and 1.5, and the index shifts the phase so the boxes do not move
    // in step.
    q.y = 1 + 0.5f * std::sin(frame * 0.1f + static_cast<float>(i++));
    go->transform().SetPosition(q);
  }
}

// Takes its own clock and allocation readings around engine.Frame(), so the counters leave out
// Ride, while the time the library prints includes it. At least one iteration is needed, because
// the statistics index into the samples.
void Run(benchmark::State& state, fw::Engine& engine) {
  engine.RunFrames(20);  // uploads, batching, shader warm-up
  std::vector<double> ms;
  // Room for more samples than the 200 or 600 iterations registered below, so push_back, which
  // falls inside the allocation window, adds no allocation of its own.
  ms.reserve(4096);
  uint64_t allocations = 0;
  int frame = 0;
  for (auto _ : state) {
    Ride(frame++);
    uint64_t a0 = fw::bench::AllocationCount();
    auto t0 = std::chrono::steady_clock::now();
    engine.Frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    allocations += fw::bench::AllocationCount() - a0;
  }
  std::sort(ms.begin(), ms.end());
  const fw::Renderer& r = *fw::GetRenderer(engine);
  state.counters["median_ms"] = ms[ms.size() / 2];
  // With 200 samples this is index 190 of the sorted times, and with 600 it is index 570.
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  // The renderer's figures are read once after the loop, unlike the times and allocations, which
  // are gathered over all frames.
  state.counters["draw_calls"] = r.stats().drawCalls;
  state.counters["triangles"] = static_cast<double>(r.stats().triangles);
  state.counters["drawn_objects"] = r.stats().visibleObjects;
  state.counters["shadow_casters"] = r.stats().shadowCasters;
  state.counters["static_batches"] = r.stats().staticBatches;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(ms.size());
}

fw::EngineSettings LevelEngine(bool headless) {
  fw::LogSettings quiet;
  quiet.debugEnabled = false;
  fw::Log::Configure(quiet);
  fw::EngineSettings s;
  s.headless = headless;
  // A fixed step makes the simulated time per frame independent of how fast the machine runs.
  s.manualFrameSeconds = 1.0 / 60.0;
  return s;
}

void BM_LevelOpenGl(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  // Checked before the engine is built, so a machine without a display reports a skip instead of
  // trying to open a window.
  if (!display || !*display) {
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
    return;
  }
  fw::Engine engine(LevelEngine(false));
  fw::PresentationSettings p;
  p.headless = false;
  p.window.width = 1280;
  p.window.height = 720;
  p.window.resizable = false;
  p.qualityLevel = static_cast<int>(state.range(0));
  p.watchdogSeconds = 0;
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  // With vertical sync on, frame times would be held to the display's refresh instead of showing
  // the work done.
  fw::QualitySettings::SetVSyncCount(0);
  BuildLevel(engine, state.range(1) != 0);
  Run(state, engine);
}
// Six cases, three quality levels each loose and batched. The fixed count makes each ride the same
// 50 units of road.
BENCHMARK(BM_LevelOpenGl)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"quality", "batched"})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// The same level and ride without a window, which leaves the engine's own share of the frame.
// Quality stays at 2, so range(0) here is the batched flag, not the quality level.
void BM_LevelNullRenderer(benchmark::State& state) {
  fw::Engine engine(LevelEngine(true));
  fw::PresentationSettings p;
  p.watchdogSeconds = 0;
  p.qualityLevel = 2;
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  BuildLevel(engine, state.range(0) != 0);
  Run(state, engine);
}
BENCHMARK(BM_LevelNullRenderer)->Arg(0)->Arg(1)->ArgName("batched")->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
