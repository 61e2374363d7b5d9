// Frame cost of the demo scene: OpenGL at 1280x720 per quality level (needs a display, e.g.
// xvfb-run -a -s "-screen 0 1280x720x24" with Mesa's llvmpipe), and the headless null renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <epoxy/gl.h>
#include <sys/resource.h>

#include "engine/tween/tween_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"

namespace {

fw::EngineSettings DemoEngine(bool headless) {
  fw::EngineSettings s;
  s.headless = headless;
  s.manualFrameSeconds = 1.0 / 60.0;  // the scene moves the same in every run; wall time is measured
  s.buildScenes = {"Scenes/Demo"};
  return s;
}

void Quiet() {
  fw::LogSettings quiet;
  quiet.debugEnabled = false;
  fw::Log::Configure(quiet);
}

void Report(benchmark::State& state, std::vector<double>& ms, const fw::Renderer& r) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  state.counters["draw_calls"] = r.stats().drawCalls;
  state.counters["triangles"] = static_cast<double>(r.stats().triangles);
}

void BM_DemoFrameOpenGl(benchmark::State& state) {
  Quiet();
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
    return;
  }
  fw::Engine engine(DemoEngine(false));
  fw::PresentationSettings p;
  p.headless = false;
  p.window.width = 1280;
  p.window.height = 720;
  p.window.resizable = false;
  p.qualityLevel = static_cast<int>(state.range(0));
  p.watchdogSeconds = 0;
  fw::AddTweenSystem(engine);  // the demo scene carries authored tweens
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  fw::QualitySettings::SetVSyncCount(0);
  fw::QualitySettings::SetTargetFrameRate(-1);
  if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  engine.RunFrames(30);  // uploads, shader warm-up
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  Report(state, ms, *fw::GetRenderer(engine));
}
BENCHMARK(BM_DemoFrameOpenGl)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMillisecond)->ArgName("quality");

// The frame-rate cap on the real clock: the demo scene at quality 0 in a small window (so that
// the work fits in a period even on a busy CPU rasteriser) capped at 30 frames per second; the
// mean interval between frame starts should be 33.3 ms.
void BM_DemoFramesCappedAt30(benchmark::State& state) {
  Quiet();
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
    return;
  }
  fw::EngineSettings settings = DemoEngine(false);
  settings.manualFrameSeconds = 0;  // the real clock: only it is paced
  fw::Engine engine(settings);
  fw::PresentationSettings p;
  p.headless = false;
  p.window.width = 640;
  p.window.height = 360;
  p.window.resizable = false;
  p.qualityLevel = 0;
  p.watchdogSeconds = 0;
  fw::AddTweenSystem(engine);
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  fw::QualitySettings::SetVSyncCount(0);
  fw::QualitySettings::SetTargetFrameRate(30);
  if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  engine.RunFrames(30);
  std::vector<double> starts;
  for (auto _ : state) {
    starts.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count());
    engine.Frame();
  }
  if (starts.size() < 2) return;
  std::vector<double> gaps;
  for (size_t i = 1; i < starts.size(); ++i) gaps.push_back(starts[i] - starts[i - 1]);
  double mean = (starts.back() - starts.front()) / static_cast<double>(gaps.size());
  std::sort(gaps.begin(), gaps.end());
  state.counters["mean_interval_ms"] = mean;
  state.counters["median_interval_ms"] = gaps[gaps.size() / 2];
  state.counters["max_interval_ms"] = gaps.back();
  fw::QualitySettings::SetTargetFrameRate(-1);
}
BENCHMARK(BM_DemoFramesCappedAt30)->Iterations(300)->Unit(benchmark::kMillisecond);

// Quality 2 with one setting switched at a time, for each setting's share of the frame:
// 0 as it is, 1 without MSAA, 2 without shadows, 3 with a 1024 shadow map.
void BM_DemoFrameQuality2Settings(benchmark::State& state) {
  Quiet();
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
    return;
  }
  fw::Engine engine(DemoEngine(false));
  fw::PresentationSettings p;
  p.headless = false;
  p.window.width = 1280;
  p.window.height = 720;
  p.window.resizable = false;
  p.qualityLevel = 2;
  p.watchdogSeconds = 0;
  fw::AddTweenSystem(engine);
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  fw::QualitySettings::SetVSyncCount(0);
  fw::QualitySettings::SetTargetFrameRate(-1);
  switch (state.range(0)) {
    case 1: fw::QualitySettings::SetAntiAliasing(0); break;
    case 2: fw::QualitySettings::SetShadows(fw::ShadowQuality::Disable); break;
    case 3: fw::QualitySettings::SetShadowResolution(1024); break;
    default: break;
  }
  if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  engine.RunFrames(30);
  // CPU time of every thread of the process (the software rasteriser's too) per frame: on a
  // busy machine a steadier measure of the drawing work than the wall time.
  auto processCpu = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  };
  std::vector<double> ms;
  double cpu0 = processCpu();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Frame();
    glFinish();  // the frame's drawing done, so that its work is counted in its own frame
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["process_cpu_ms"] = (processCpu() - cpu0) / static_cast<double>(ms.size());
  Report(state, ms, *fw::GetRenderer(engine));
}
BENCHMARK(BM_DemoFrameQuality2Settings)->DenseRange(0, 3)->Iterations(300)->Unit(benchmark::kMillisecond)->ArgName("switched");

void BM_DemoFrameNullRenderer(benchmark::State& state) {
  Quiet();
  fw::Engine engine(DemoEngine(true));
  fw::PresentationSettings p;
  p.watchdogSeconds = 0;
  fw::AddTweenSystem(engine);  // the demo scene carries authored tweens
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  if (fw::Status s = engine.scenes().LoadSceneNow(0); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  engine.RunFrames(30);
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  Report(state, ms, *fw::GetRenderer(engine));
}
BENCHMARK(BM_DemoFrameNullRenderer)->Unit(benchmark::kMicrosecond);

}  // namespace
