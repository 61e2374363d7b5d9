/*
 * Times a whole engine frame with many moving looped sources, and the decoding of one Ogg file
 * held in memory. The frame case builds its scene once on a null device, so no sound hardware is
 * needed, then moves the sources and runs a frame in each iteration. The decoding case reads the
 * file before its loop, which keeps disk access out of the result.
 */
#include <benchmark/benchmark.h>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

// One frame with every voice busy: 32 moving 3D loops through a mixer chain.
static void BM_AudioFrameFullVoices(benchmark::State& state) {
  fw::Engine engine;
  fw::AudioSystem* audio = fw::AddAudio(engine, {.nullDevice = true});
  engine.world().CreateObject("Camera")->AddComponent<fw::AudioListener>();
  auto clip = audio->LoadClip("Sounds/Pedalling");
  auto group = audio->FindGroup("Sounds/SfxMixer:Bicycle");
  std::vector<fw::AudioSource*> sources;
  for (int i = 0; i < 32; ++i) {
    auto* s = engine.world().CreateObject("Rider" + std::to_string(i))->AddComponent<fw::AudioSource>();
    s->clip = clip;
    // Looping keeps each voice busy however many iterations run.
    s->loop = true;
    s->spatialBlend = 1;
    s->maxDistance = 60;
    s->outputAudioMixerGroup = group;
    s->Play();
    sources.push_back(s);
  }
  float t = 0;
  for (auto _ : state) {
    t += 0.1f;
    // At the widest swing x is 30 and the last source sits at z = 46.5, about 55 units from the
    // origin and so inside the maxDistance of 60. The moves are part of the timed work.
    for (size_t i = 0; i < sources.size(); ++i) sources[i]->transform().SetPosition({std::sin(t + i) * 30, 0, i * 1.5f});
    engine.Frame();
  }
}
BENCHMARK(BM_AudioFrameFullVoices);

static void BM_DecodeOggMusic(benchmark::State& state) {
  auto bytes = fw::AssetStore(FW_ASSETS_DIR).ReadBytes("Sounds/MenuMusic.ogg").value();
  for (auto _ : state) benchmark::DoNotOptimize(fw::AudioClip::Decode(bytes, "MenuMusic"));
  state.SetLabel("16 s mono 22050 Hz");
}
BENCHMARK(BM_DecodeOggMusic)->Unit(benchmark::kMillisecond);
