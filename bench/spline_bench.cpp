#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"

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

// A follower's step: one distance lookup and one inversion of the arc length.
void BM_SplineTravel(benchmark::State& state) {
  fw::Engine engine;
  fw::SplineComputer* s = MakeTrack(engine);
  double p = 0.0;
  for (auto _ : state) {
    p = s->Travel(p, 0.1);
    if (p >= 1.0) p = 0.0;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_SplineTravel)->Repetitions(5)->ReportAggregatesOnly(true);

// Distance per frame over the follow speed, smallest and largest along the whole track, for
// evenly spaced points (the winding track) and for unevenly spaced ones (every third gap
// short). Both counters should sit within 1 % of 1.
void BM_FollowerDistancePerFrame(benchmark::State& state) {
  const bool uneven = state.range(0) != 0;
  fw::Engine engine;
  auto* s = engine.world().CreateObject("track")->AddComponent<fw::SplineComputer>();
  std::vector<glm::vec3> pts;
  float z = 0;
  for (int i = 0; i < 100; ++i) {
    float t = static_cast<float>(i);
    pts.emplace_back(40.0f * std::sin(t * 0.3f), 3.0f * std::sin(t * 0.7f), z);
    z += uneven && i % 3 == 0 ? 3.0f : 20.0f;
  }
  s->SetPoints(pts);
  auto* f = engine.world().CreateObject("rider")->AddComponent<fw::SplineFollower>();
  f->follow = false;
  f->SetSpline(s);
  f->followSpeed = 6.0;
  double lo = 1e9, hi = 0;
  for (auto _ : state) {
    f->SetPercent(0.0);
    glm::vec3 last = f->transform().position();
    while (f->GetPercent() < 1.0) {
      f->Follow(1.0 / 60.0);
      glm::vec3 now = f->transform().position();
      if (f->GetPercent() < 1.0) {
        double ratio = glm::distance(now, last) / 0.1;
        lo = std::min(lo, ratio);
        hi = std::max(hi, ratio);
      }
      last = now;
    }
  }
  state.counters["min_ratio"] = lo;
  state.counters["max_ratio"] = hi;
}
BENCHMARK(BM_FollowerDistancePerFrame)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
