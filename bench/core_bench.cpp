#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

static void BM_EmptyFrame(benchmark::State& state) {
  fw::Engine engine;
  for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_EmptyFrame);

BENCHMARK_MAIN();
