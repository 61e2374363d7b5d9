#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/debug/log_console.h"

namespace {

// The console's cost is per line logged and per view rebuilt; the stderr sink would swamp both.
struct QuietLog {
  QuietLog() {
    fw::LogSettings s;
    s.console = false;
    fw::Log::Configure(s);
  }
  ~QuietLog() { fw::Log::Configure({}); }
};

fw::LogConsole* FullConsole(fw::Engine& engine) {
  auto* console = engine.world().CreateObject("Console")->AddComponent<fw::LogConsole>();
  for (int i = 0; i < console->capacity; ++i)
    fw::Log::Write(i % 7 ? fw::LogLevel::Debug : fw::LogLevel::Warning, "Rider", fmt::format("checkpoint {} passed at {:.2f} s", i, i * 0.1));
  console->VisibleRecords();
  return console;
}

}  // namespace

// A busy frame: 50 new lines into a full 2000-line buffer under a text filter, then the view.
static void BM_LogConsoleTakesFiftyLines(benchmark::State& state) {
  QuietLog quiet;
  fw::Engine engine;
  fw::LogConsole* console = FullConsole(engine);
  console->filter = "PASSED AT 1";
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i, ++n) fw::Log::Write(fw::LogLevel::Debug, {}, fmt::format("lap {} passed at {:.2f} s", n, n * 0.1));
    benchmark::DoNotOptimize(console->VisibleRecords());
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_LogConsoleTakesFiftyLines);

// Typing into the filter: every key press rebuilds the view of 2000 lines.
static void BM_LogConsoleFilterKeystroke(benchmark::State& state) {
  QuietLog quiet;
  fw::Engine engine;
  fw::LogConsole* console = FullConsole(engine);
  bool flip = false;
  for (auto _ : state) {
    console->filter = (flip = !flip) ? "checkpoint 1" : "checkpoint 12";
    benchmark::DoNotOptimize(console->VisibleRecords());
  }
}
BENCHMARK(BM_LogConsoleFilterKeystroke)->Unit(benchmark::kMicrosecond);
