#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/video/video_player.h"

namespace {

// The main thread's share of playing the boot clip: one frame of the engine with a playing
// player (taking a decoded picture when one is due, swapping it into the texture). Decoding
// itself runs on the player's thread; the pause between frames gives it the time a real frame
// would.
void BM_VideoPlayerFrame(benchmark::State& state) {
  fw::EngineSettings settings;
  settings.manualFrameSeconds = 1.0 / 60.0;
  fw::Engine engine(settings);
  auto* player = engine.world().CreateObject("video")->AddComponent<fw::VideoPlayer>();
  player->url = "Video/boot_loop.webm";
  player->isLooping = true;
  player->Play();
  for (int i = 0; i < 2000 && !player->isPlaying(); ++i) {
    engine.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  long long pictures = 0, last = player->frame();
  for (auto _ : state) {
    engine.Frame();
    state.PauseTiming();
    if (player->frame() != last) ++pictures;
    last = player->frame();
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
    state.ResumeTiming();
  }
  state.counters["pictures_per_frame"] = static_cast<double>(pictures) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VideoPlayerFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

// The same frame without a player, for the difference.
void BM_EmptyFrame(benchmark::State& state) {
  fw::EngineSettings settings;
  settings.manualFrameSeconds = 1.0 / 60.0;
  fw::Engine engine(settings);
  for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_EmptyFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
