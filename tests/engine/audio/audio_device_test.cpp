/*
 * Tests which device the audio system ends up with, and that the OpenAL device and the null device
 * behave alike. Script plays one fixed sequence of looping music, one-shots, a mixer change and a
 * pause on the device it is given, and returns what it saw as a ScriptRun. The last test runs
 * Script on both devices, compares the records and clocks, and then measures the loudness of the
 * samples OpenAL rendered offline.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "engine/audio/openal_audio_device.h"

namespace fw::testing {
namespace {

TEST(AudioDevice, UnopenableDeviceFallsBackToNullWithOneWarning) {
  EngineSettings settings = TestContext::Defaults();
  settings.headless = false;  // a windowed run asks for the sound card
  TestContext ctx(settings);
  AudioSystem* audio = AddAudio(ctx.engine(), {.deviceName = "Freewheel test: no such device"});
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->device().isNull());
  size_t warnings = 0;
  // The comparison adds 0 or 1, so this counts the warnings and ignores records of other levels.
  for (const auto& r : ctx.log().Records()) warnings += r.level == LogLevel::Warning;
  EXPECT_EQ(warnings, 1u);
  EXPECT_TRUE(ctx.log().Contains("Freewheel test: no such device"));

  // The game runs on, and what would have played is still known.
  auto* s = ctx.Spawn("Horn")->AddComponent<AudioSource>();
  // 2205 samples at 22050 Hz last 0.1 s, and the ten frames that follow cover about 0.17 s at 60 a
  // second, so the sound must be over by the check.
  s->PlayOneShot(AudioClip::Create("Beep", std::vector<int16_t>(2205, 1000), 1, 22050));
  ctx.Frames(10);
  ASSERT_EQ(audio->device().played().size(), 1u);
  EXPECT_EQ(audio->device().played()[0].clip, "Beep");
  EXPECT_FALSE(s->isPlaying());
}

TEST(AudioDevice, HeadlessEngineUsesTheNullDeviceQuietly) {
  TestContext ctx;
  AudioSystem* audio = AddAudio(ctx.engine());
  EXPECT_TRUE(audio->device().isNull());
  EXPECT_TRUE(ctx.log().Records().empty());
}

// Sample i lies at i / 22050 seconds. The level must stay within 0 to 1, or the rounded value no
// longer fits 16 bits.
std::shared_ptr<const AudioClip> Sine(const std::string& name, double seconds, double hz, float level) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(level * 32767 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 22050)));
  return AudioClip::Create(name, std::move(s), 1, 22050);
}

// Looks at the range from `from` up to but not including `to`, cut to the data there is. An empty
// range gives 0.
float Peak(const std::vector<float>& s, size_t from, size_t to) {
  float p = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

// The same scene through OpenAL (rendered offline) and through the null device.
struct ScriptRun {
  std::vector<AudioPlayRecord> played;
  std::vector<float> musicTimes;
  std::vector<bool> sfxPlaying;
  // Filled for OpenAL alone; a run on the null device leaves it empty.
  std::vector<float> rendered;
};

ScriptRun Script(std::unique_ptr<AudioDevice> device) {
  TestContext ctx;
  // Taken before the device is moved into the audio system, which owns it from then on. The
  // pointer is good until ctx is destroyed at the end of Script.
  AudioDevice* raw = device.get();
  AudioSystem* audio = ctx.engine().AddSystem(std::make_unique<AudioSystem>(ctx.engine(), std::move(device)));
  auto mixer = audio->LoadMixer("Sounds/GameMixer");
  ctx.Spawn("Camera")->AddComponent<AudioListener>();
  auto* music = ctx.Spawn("Music")->AddComponent<AudioSource>();
  music->clip = Sine("Tone", 0.5, 441, 0.5f);
  music->loop = true;
  music->outputAudioMixerGroup = mixer->FindGroup("Music");
  auto* sfx = ctx.Spawn("Sfx")->AddComponent<AudioSource>();
  sfx->spatialBlend = 1;
  sfx->minDistance = 0;
  sfx->maxDistance = 10;
  // The distance to the listener at the origin is 5, the root of 3 * 3 + 4 * 4. Between a minimum
  // of 0 and a maximum of 10 that halves the gain.
  sfx->transform().SetPosition({3, 0, 4});

  ScriptRun run;
  // Called after frames 30, 60, 75, 90 and 120, so the entries of the two runs can be compared one
  // by one.
  auto sample = [&] {
    run.musicTimes.push_back(music->time());
    run.sfxPlaying.push_back(sfx->isPlaying());
  };
  music->Play();
  ctx.Frames(30);  // music alone at 0 dB
  sample();
  mixer->SetFloat("MusicVolume", -6.0206f);
  ctx.Frames(30);  // music at half
  sample();
  // Both one-shots overlap on one source. After the next 15 frames, 0.25 s, Ping (0.2 s) has run
  // out and Pong (0.3 s) has 0.05 s left, so the pause falls in the middle of a sound.
  sfx->PlayOneShot(Sine("Ping", 0.2, 882, 0.4f));
  sfx->PlayOneShot(Sine("Pong", 0.3, 661, 0.4f), 0.5f);
  ctx.Frames(15);
  sample();
  AudioListener::SetPause(true);
  ctx.Frames(15);
  sample();
  AudioListener::SetPause(false);
  ctx.Frames(30);
  sample();
  // Copied out because the records belong to the device, which goes away with ctx.
  run.played.assign(raw->played().begin(), raw->played().end());
  if (auto* al = dynamic_cast<OpenAlAudioDevice*>(raw)) run.rendered = al->TakeRendered();
  return run;
}

TEST(AudioDevice, OpenAlRendersWhatTheNullDeviceRecords) {
  auto opened = OpenAlAudioDevice::Open({.loopback = true});
  if (!opened) GTEST_SKIP() << "no OpenAL loopback here: " << opened.error();
  ScriptRun al = Script(std::move(opened).value());
  ScriptRun null = Script(std::make_unique<NullAudioDevice>());

  ASSERT_EQ(al.played.size(), null.played.size());
  for (size_t i = 0; i < al.played.size(); ++i) {
    SCOPED_TRACE(i);
    const auto &a = al.played[i], &n = null.played[i];
    EXPECT_EQ(a.clip, n.clip);
    EXPECT_EQ(a.source, n.source);
    EXPECT_EQ(a.group, n.group);
    EXPECT_EQ(a.position, n.position);
    EXPECT_EQ(a.time, n.time);
    EXPECT_EQ(a.gain, n.gain);
    EXPECT_EQ(a.oneShot, n.oneShot);
  }
  // The three records are the music, Ping and Pong, in the order they were started.
  ASSERT_EQ(null.played.size(), 3u);
  EXPECT_NEAR(null.played[1].gain, 0.5f, 1e-5) << "3D, 5 of 10 units away";
  EXPECT_NEAR(null.played[2].gain, 0.25f, 1e-5) << "and at half the volume";
  EXPECT_EQ(al.sfxPlaying, null.sfxPlaying);
  ASSERT_EQ(al.musicTimes.size(), null.musicTimes.size());
  for (size_t i = 0; i < al.musicTimes.size(); ++i) EXPECT_NEAR(al.musicTimes[i], null.musicTimes[i], 2e-3) << i;

  // The mixer's -6 dB halves what comes out of the speaker. Windows skip the first frames.
  const size_t frame = 22050 / 60;
  // A frame is 367 samples here, as the division truncates. Both windows lie before frame 60,
  // where the one-shots start, so they hear nothing but the music: first at 0 dB, then after the
  // change at frame 30.
  float full = Peak(al.rendered, 5 * frame, 30 * frame);
  float half = Peak(al.rendered, 35 * frame, 60 * frame);
  // Guards the division below, and a render that came out silent.
  ASSERT_GT(full, 0.1f);
  EXPECT_NEAR(half / full, 0.5f, 0.02f);
  // While paused nothing sounds.
  EXPECT_LT(Peak(al.rendered, 77 * frame, 90 * frame), 1e-3f);
}

}  // namespace
}  // namespace fw::testing
