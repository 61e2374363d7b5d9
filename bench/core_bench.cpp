// Benchmarks of the engine core. Each prints a median over repetitions:
//   make bench ARGS="--benchmark_repetitions=10 --benchmark_report_aggregates_only=true"
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "allocation_counter.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"


namespace {

class Spinner : public fw::Component {
  FW_COMPONENT(Spinner)
 public:
  void Update() override { transform().Rotate(glm::vec3(0, 90.0f * engine().time().deltaTime, 0)); }
};
FW_REGISTER_COMPONENT(Spinner)

class Sleeper : public fw::Component {
  FW_COMPONENT(Sleeper)
 public:
  fw::Routine Wait() {
    while (true) co_await fw::WaitForSeconds(3600.0f);
  }
};
FW_REGISTER_COMPONENT(Sleeper)

// Never started: its object is active but it is switched off in the level file.
class Dormant : public fw::Component {
  FW_COMPONENT(Dormant)
 public:
  void Update() override {}
};
FW_REGISTER_COMPONENT(Dormant)

void ReportMedian(benchmark::State& state) { state.SetLabel("per frame"); }

void Quiet() {
  fw::LogSettings quiet;
  quiet.debugEnabled = false;
  fw::Log::Configure(quiet);
}

// A level of `count` rendered objects: pairs of a spinning box and a child box that carries a
// component switched off in the file.
nlohmann::json LevelOf(int count) {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < count / 2; ++i) {
    nlohmann::json child = {{"name", "Part"},
                            {"position", {0, 1, 0}},
                            {"components",
                             {{{"type", "MeshRenderer"}, {"mesh", "Box"}, {"material", {{"color", {0.2, 0.4, 0.8, 1}}}}},
                              {{"type", "Dormant"}, {"enabled", false}}}}};
    objects.push_back({{"name", "Crate " + std::to_string(i)},
                       {"position", {(i % 50) * 2.0, 0, (i / 50) * 2.0}},
                       {"components",
                        {{{"type", "MeshRenderer"}, {"mesh", "Box"}, {"material", {{"color", {0.8, 0.6, 0.4, 1}}}}},
                         {{"type", "Spinner"}}}},
                       {"children", {child}}});
  }
  objects.push_back({{"name", "Main Camera"}, {"position", {0, 5, -10}}, {"components", {{{"type", "Camera"}}}}});
  return {{"objects", objects}};
}

// An assets folder that sees the shipped assets and holds one generated level as Scenes/Level.
std::string AssetsWithLevel(int count) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("fw_bench_assets_" + std::to_string(::getpid()) + "_" + std::to_string(count));
  fs::remove_all(dir);
  fs::create_directories(dir / "Scenes");
  for (const auto& entry : fs::directory_iterator(FW_ASSETS_DIR))
    if (entry.path().filename() != "Scenes") fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
  std::ofstream(dir / "Scenes" / "Level.json") << LevelOf(count).dump();
  return dir.string();
}

// The systems of a headless run, in the game's order (no window, null renderer, null audio).
void AddHeadlessSystems(fw::Engine& engine, bool physics) {
  if (physics) fw::AddPhysics(engine);
  fw::PresentationSettings p;
  p.watchdogSeconds = 0;
  (void)fw::AddWindowSystem(engine, p);
  fw::UiSystem* ui = fw::AddUi(engine);
  fw::AddTweenSystem(engine);
  (void)fw::AddRendererSystem(engine, p);
  fw::GetRenderer(engine)->SetUiDrawList(&ui->drawList());
  fw::AudioSettings audio;
  audio.nullDevice = true;
  fw::AddAudio(engine, audio);
}

fw::EngineSettings LevelEngine(const std::string& assets) {
  fw::EngineSettings s;
  s.assetsDir = assets;
  s.buildScenes = {"Scenes/Level"};
  return s;
}

}  // namespace

// One frame of the core loop with 1,000 components updating.
static void BM_FrameWith1000Components(benchmark::State& state) {
  fw::Engine engine;
  for (int i = 0; i < 1000; ++i) engine.world().CreateObject("spinner")->AddComponent<Spinner>();
  engine.Frame();
  for (auto _ : state) engine.Frame();
  ReportMedian(state);
}
BENCHMARK(BM_FrameWith1000Components)->Repetitions(10)->ReportAggregatesOnly(true);

// One frame with 1,000 routines waiting on game time.
static void BM_FrameWith1000WaitingRoutines(benchmark::State& state) {
  fw::Engine engine;
  for (int i = 0; i < 1000; ++i) {
    auto* s = engine.world().CreateObject("sleeper")->AddComponent<Sleeper>();
    s->StartRoutine(s->Wait());
  }
  engine.Frame();
  for (auto _ : state) engine.Frame();
  ReportMedian(state);
}
BENCHMARK(BM_FrameWith1000WaitingRoutines)->Repetitions(10)->ReportAggregatesOnly(true);

// One durable preference write (WAL, full sync) on the build machine's disk.
static void BM_PreferenceWrite(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("fw_bench_prefs_" + std::to_string(::getpid()));
  {
    auto store = fw::PreferenceStore::Open(dir.string());
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store->SetInt("Cash", ++i).ok());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferenceWrite)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The restart button: the running level is destroyed and built again from its file.
static void BM_SceneReload4000Objects(benchmark::State& state) {
  Quiet();
  std::string assets = AssetsWithLevel(4000);
  {
    fw::Engine engine(LevelEngine(assets));
    AddHeadlessSystems(engine, false);
    if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
      state.SkipWithError(s.error().c_str());
      return;
    }
    engine.RunFrames(2);
    for (auto _ : state) {
      engine.scenes().LoadScene(0);
      engine.Frame();  // the switch happens at the end of this frame
    }
    state.counters["objects"] = static_cast<double>(engine.world().objectCount());
  }
  std::filesystem::remove_all(assets);
}
BENCHMARK(BM_SceneReload4000Objects)->Iterations(10)->Unit(benchmark::kMillisecond);

// A frame of a level without any canvas: half the objects spin, half carry a component that
// is switched off and never starts.
static void BM_FrameLevelNoCanvas(benchmark::State& state) {
  Quiet();
  int count = static_cast<int>(state.range(0));
  std::string assets = AssetsWithLevel(count);
  {
    fw::Engine engine(LevelEngine(assets));
    AddHeadlessSystems(engine, false);
    if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
      state.SkipWithError(s.error().c_str());
      return;
    }
    engine.RunFrames(10);
    for (auto _ : state) engine.Frame();
    ReportMedian(state);
  }
  std::filesystem::remove_all(assets);
}
BENCHMARK(BM_FrameLevelNoCanvas)->Arg(1000)->Arg(4000)->ArgName("objects")->Unit(benchmark::kMicrosecond);

// Heap allocations of one frame of the demo scene, with physics, UI, tweens, the null renderer
// and null audio as a headless run has them.
static void BM_DemoAllocationsPerFrame(benchmark::State& state) {
  Quiet();
  fw::EngineSettings settings;
  settings.buildScenes = {"Scenes/Demo"};
  fw::Engine engine(settings);
  AddHeadlessSystems(engine, true);
  if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  engine.RunFrames(120);  // bodies settle, caches and buffers reach their size
  uint64_t frames = 0;
  uint64_t before = fw::bench::AllocationCount();
  for (auto _ : state) {
    engine.Frame();
    ++frames;
  }
  uint64_t allocations = fw::bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_DemoAllocationsPerFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
