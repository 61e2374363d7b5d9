#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"

// One TweenManager update with 10,000 live float tweens (endless yoyo loops, so none finish).
static void BM_TweenUpdate10kFloats(benchmark::State& state) {
  fw::Engine engine;
  fw::TweenManager& tweens = fw::AddTweenSystem(engine);
  std::vector<float> values(10000, 0.0f);
  for (size_t i = 0; i < values.size(); ++i)
    fw::Tweens::To(values[i], 1.0f, 0.5f + 0.0001f * static_cast<float>(i)).SetLoops(-1, fw::LoopType::Yoyo);
  engine.Frame();  // past the creation frame, with a 60 fps delta time
  for (auto _ : state) {
    tweens.AfterUpdate();
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_TweenUpdate10kFloats)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
