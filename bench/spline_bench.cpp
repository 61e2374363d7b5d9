#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/spline/spline_computer.h"

namespace {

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

void BM_SplineProject(benchmark::State& state) {
  fw::Engine engine;
  fw::SplineComputer* s = MakeTrack(engine);
  double p = 0.0;
  for (auto _ : state) {
    p += 0.618034;
    if (p > 1.0) p -= 1.0;
    glm::vec3 query = s->EvaluatePosition(p) + glm::vec3(3.0f, 1.0f, 0.0f);
    benchmark::DoNotOptimize(s->Project(query, 0.0, 1.0, 4));
  }
}
// Repetitions give the median alongside the mean.
BENCHMARK(BM_SplineProject)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SplineEvaluate(benchmark::State& state) {
  fw::Engine engine;
  fw::SplineComputer* s = MakeTrack(engine);
  double p = 0.0;
  for (auto _ : state) {
    p += 0.618034;
    if (p > 1.0) p -= 1.0;
    benchmark::DoNotOptimize(s->Evaluate(p));
  }
}
BENCHMARK(BM_SplineEvaluate)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
