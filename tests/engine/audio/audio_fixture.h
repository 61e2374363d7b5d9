/*
 * Common ground for the audio tests: an engine with its audio system on the null device and a
 * listener in place, plus helpers that build clips, sources and sound files. A test spawns
 * sources, moves time on through ctx and reads played() to see what reached the device. WavBytes
 * and WriteFile stand outside the class, so tests that need no engine can use them too.
 */
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_device.h"
#include "support/test_context.h"

namespace fw::testing {

/// A headless engine with the audio system on the null device and a listener at the origin
/// looking along +Z.
class AudioFixture : public ::testing::Test {
 protected:
  // Clips made here stay in memory and need no files; `settings` matters to tests that load from
  // an assets folder of their own.
  explicit AudioFixture(EngineSettings settings = TestContext::Defaults()) : ctx(std::move(settings)) {
    audio = AddAudio(ctx.engine(), {.nullDevice = true});
    listener = ctx.Spawn("Camera");
    listener->AddComponent<AudioListener>();
  }

  /// A mono clip of constant level (0..1) and length.
  static std::shared_ptr<const AudioClip> Clip(const std::string& name, double seconds, float level = 0.5f) {
    // The level is cut to a whole number, so 0.5 gives 16383. Levels above 1 do not fit 16 bits.
    std::vector<int16_t> samples(static_cast<size_t>(seconds * 22050), static_cast<int16_t>(level * 32767));
    return AudioClip::Create(name, std::move(samples), 1, 22050);
  }

  AudioSource* Source(const std::string& name, std::shared_ptr<const AudioClip> clip = nullptr, bool playOnAwake = false) {
    GameObject* o = ctx.Spawn(name);
    // Added without a clip, so play-on-awake has nothing to play yet.
    auto* s = o->AddComponent<AudioSource>();
    s->playOnAwake = playOnAwake;
    s->clip = std::move(clip);
    return s;
  }

  // A reference to the device's own list, so it grows as the test goes on.
  const std::deque<AudioPlayRecord>& played() const { return audio->device().played(); }

  // Owns the engine that `audio` and `listener` point into; neither pointer may be used after it
  // is gone.
  TestContext ctx;
  AudioSystem* audio = nullptr;
  GameObject* listener = nullptr;
};

/// A RIFF WAVE file in memory.
inline std::string WavBytes(int channels, int bits, int rate, const std::vector<int>& samples) {
  std::string out;
  // Bytes are pushed lowest first, which gives the little-endian order of WAV on any host.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { out.push_back(static_cast<char>(v)); out.push_back(static_cast<char>(v >> 8)); };
  uint32_t data = static_cast<uint32_t>(samples.size()) * static_cast<uint32_t>(bits / 8);
  out += "RIFF";
  // The size counts what follows this field: 4 bytes of "WAVE", 24 of "fmt " and 8 of "data"
  // header, then the samples, which therefore start at byte 44.
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  out += "data";
  u32(data);
  for (int s : samples) {
    // 8-bit values go out as raw bytes from 0 to 255. Any other depth is written as 16-bit, so a
    // 24-bit header matches its data only with an empty sample list.
    if (bits == 8) out.push_back(static_cast<char>(s));
    else u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
  }
  return out;
}

// Binary mode keeps zero bytes and line ends as given, and the file is closed by the time this
// returns.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fw::testing
