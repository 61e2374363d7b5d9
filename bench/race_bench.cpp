// A whole headless race: the game scene on a generated level, the bot riding it from the tap to
// the win, with the systems of a headless run (device, physics, input, UI, tweens, null
// renderer, null audio) at 60 frames and 50 physics steps per simulated second. Reports game
// time per wall time; the target is at least 200x on one core.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/setup/engine_builder.h"
#include "game/race/game_manager.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/riding/autoplay_rider.h"

namespace {

struct RaceRun {
  double gameSeconds = 0;
  double wallSeconds = 0;
  bool won = false;
  uint64_t frames = 0;
};

// Headless: the UI and the null renderer as `freewheel --headless` has them (no draw
// statistics); Counted: the null renderer culling and counting every frame as under
// --profile-time; Simulation: no UI and no renderer (what race logic, physics and tweens cost).
enum class Mode { Headless, Counted, Simulation };

RaceRun RideLevel(int level, Mode mode) {
  bool presentation = mode != Mode::Simulation;
  fw::EngineSettings s;
  s.buildScenes = {"Scenes/Game"};
  s.seed = 11;
  fw::Engine engine(s);
  fw::DeviceProfile phone;
  phone.name = "bench phone";
  phone.values.systemMemoryMB = 4096;
  phone.screenWidth = 1280;
  phone.screenHeight = 720;
  fw::EngineBuilder builder;
  builder.Device(phone).Physics().Input().Tweens().Audio({.nullDevice = true});
  if (presentation) {
    // Without draw statistics the UI builds no draw list, as freewheel --headless has it.
    fw::PresentationSettings present;
    present.headlessStatistics = mode == Mode::Counted;
    builder.Ui().Presentation(present);
  }
  if (!builder.Build(engine)) return {};
  (void)engine.prefs().SetInt(PrefKeys::Level, level);

  RaceRun run;
  RaceSession::SetFinishListener([&run](const RaceResult&) { run.won = true; });
  if (!engine.scenes().LoadSceneNow(0).ok()) return run;
  engine.world().CreateObject("Autoplay")->AddComponent<AutoplayRider>();
  auto start = std::chrono::steady_clock::now();
  double t0 = engine.time().time;
  while (!run.won && engine.time().time - t0 < 300) engine.Frame();
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.gameSeconds = engine.time().time - t0;
  run.frames = engine.time().frameCount;
  RaceSession::SetFinishListener(nullptr);
  return run;
}

void RaceBench(benchmark::State& state, Mode mode, int level = 10) {
  fw::Log::SetDebugEnabled(false);
  double game = 0, wall = 0;
  bool allWon = true;
  for (auto _ : state) {
    RaceRun r = RideLevel(level, mode);
    game += r.gameSeconds;
    wall += r.wallSeconds;
    allWon = allWon && r.won;
    state.SetIterationTime(r.wallSeconds);
  }
  state.counters["game_s_per_race"] = game / static_cast<double>(state.iterations());
  state.counters["game_per_wall"] = wall > 0 ? game / wall : 0;
  state.counters["won"] = allWon ? 1 : 0;
  fw::Log::SetDebugEnabled(true);
}
void BM_HeadlessRaceLevel10(benchmark::State& state) { RaceBench(state, Mode::Headless); }
void BM_HeadlessRaceLevel10_DrawStatistics(benchmark::State& state) { RaceBench(state, Mode::Counted); }
void BM_HeadlessRaceLevel10_SimulationOnly(benchmark::State& state) { RaceBench(state, Mode::Simulation); }
BENCHMARK(BM_HeadlessRaceLevel10)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// A short and a long level: the rate should not fall with the level's length.
void BM_HeadlessRace(benchmark::State& state) { RaceBench(state, Mode::Headless, static_cast<int>(state.range(0))); }
BENCHMARK(BM_HeadlessRace)->Arg(1)->Arg(20)->ArgName("level")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessRaceLevel10_DrawStatistics)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessRaceLevel10_SimulationOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
