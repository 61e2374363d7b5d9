// Benchmarks of the engine core. Each prints a median over repetitions:
//   make bench ARGS="--benchmark_repetitions=10 --benchmark_report_aggregates_only=true"
#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/type_info.h"
#include "engine/prefs/preference_store.h"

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

void ReportMedian(benchmark::State& state) { state.SetLabel("per frame"); }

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

BENCHMARK_MAIN();
