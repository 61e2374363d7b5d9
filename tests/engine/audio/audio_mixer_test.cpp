/*
 * Tests mixers at three levels: snapshots and exposed parameters of a small mixer built from JSON,
 * the game's own mixers feeding into each other, and the reports for malformed mixer files.
 * AudioMixerTest registers its mixer with the audio system, and the tests then move transitions on
 * by running frames. Volumes are set and blended in decibels, while gains are read as linear
 * factors, either from a group or from a playing voice.
 */
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "engine/audio/audio_mixer.h"

namespace fw::testing {
namespace {

constexpr float kHalf = -6.0206f;  // dB of a gain of 0.5

class AudioMixerTest : public AudioFixture {
 protected:
  // Music has a base volume of -2 but the Default snapshot puts it at 0, so a first reading of 0
  // proves that the snapshot was applied.
  AudioMixerTest() {
    auto m = AudioMixer::FromJson(nlohmann::json::parse(R"({
        "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": -2}],
        "exposed": {"MasterVolume": "Master", "MusicVolume": "Music"},
        "snapshots": [{"name": "Default", "volumes": {"Music": 0}}, {"name": "Quiet", "volumes": {"Music": -20}}]})"),
                                  "TestMixer");
    EXPECT_TRUE(m) << m.error();
    mixer = m.value();
    audio->AddMixer(mixer);
  }
  // Reads through the exposed parameter, so it reports a value set with SetFloat as well as one
  // that comes from a snapshot.
  float Music() const {
    float db = 0;
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", db));
    return db;
  }
  std::shared_ptr<AudioMixer> mixer;
};

TEST_F(AudioMixerTest, SnapshotTransitionRunsInUnscaledTime) {
  ctx.time().timeScale = 0;  // snapshots serve the pause screen
  EXPECT_FLOAT_EQ(Music(), 0) << "the first snapshot is where a mixer starts";
  AudioMixerSnapshot quiet = mixer->FindSnapshot("Quiet");
  ASSERT_TRUE(quiet);
  quiet.TransitionTo(1.0f);
  // 30 frames are half a second, half of the transition. The blend is linear in decibels, so 0 to
  // -20 stands at -10.
  ctx.Frames(30);
  EXPECT_NEAR(Music(), -10, 1e-3);
  EXPECT_TRUE(mixer->transitioning());
  ctx.Frames(30);
  EXPECT_NEAR(Music(), -20, 1e-3);
  // Frames past the end must not carry the volume beyond its target.
  ctx.Frames(30);
  EXPECT_NEAR(Music(), -20, 1e-3);
  EXPECT_FALSE(mixer->transitioning());

  // A transition that interrupts another starts where the first had got to.
  mixer->FindSnapshot("Default").TransitionTo(1.0f);
  // Halfway back from -20 to 0 is -10. The next transition starts there, and half of its 0.5 s
  // takes it to the middle of -10 and -20, which is -15.
  ctx.Frames(30);
  quiet.TransitionTo(0.5f);
  ctx.Frames(15);
  EXPECT_NEAR(Music(), -15, 1e-3);

  // Weights are relative to their sum: (1 * 0 + 3 * -20) / 4 = -15, and with 3 and 1 it is -5. A
  // duration of 0 applies at once, so no frame is run.
  mixer->TransitionToSnapshots({mixer->FindSnapshot("Default"), quiet}, {1, 3}, 0);
  EXPECT_NEAR(Music(), -15, 1e-3);
  mixer->TransitionToSnapshots({mixer->FindSnapshot("Default"), quiet}, {3, 1}, 0);
  EXPECT_NEAR(Music(), -5, 1e-3);
  EXPECT_FLOAT_EQ(mixer->GroupVolume(0), 0) << "groups a snapshot leaves out keep their base volume";
}

TEST_F(AudioMixerTest, DecibelParametersScaleTheEffectiveGain) {
  AudioSource* s = Source("Radio", Clip("Song", 2.0));
  s->outputAudioMixerGroup = mixer->FindGroup("Music");
  s->volume = 0.8f;
  s->loop = true;
  s->Play();
  // The recorded gain is the source's volume of 0.8 times a mixer gain of 1, as both groups are at
  // 0 dB.
  EXPECT_NEAR(played().back().gain, 0.8f, 1e-5);
  EXPECT_EQ(played().back().group, "TestMixer/Music");

  struct Case {
    float master, music, gain;
  };
  // Decibels add up along the groups, so gains multiply: half of half of 0.8 is 0.2. At -80 dB the
  // expected gain is 0, not merely small.
  const Case cases[] = {{0, kHalf, 0.4f}, {kHalf, kHalf, 0.2f}, {0, -80, 0.0f}, {0, 0, 0.8f}, {-200, 0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.master << " dB, " << c.music << " dB");
    EXPECT_TRUE(mixer->SetFloat("MasterVolume", c.master));
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", c.music));
    // A playing voice takes up the new mixer values when a frame runs.
    ctx.Frame();
    EXPECT_NEAR(audio->Voices().at(0).params.gain, c.gain, 1e-4);
  }
  // The last case left MasterVolume at -200, which must read back as the lower limit. Starting at
  // 1 shows that the call wrote something.
  float db = 1;
  EXPECT_TRUE(mixer->GetFloat("MasterVolume", db));
  EXPECT_EQ(db, AudioMixer::kMinDb) << "values are clamped to the mixer's range";

  // A set parameter holds against snapshots until it is cleared.
  mixer->SetFloat("MasterVolume", 0);
  // MusicVolume still holds the 0 set by the last case, which hides the snapshot's -20 until
  // ClearFloat lets it through.
  mixer->FindSnapshot("Quiet").TransitionTo(0);
  EXPECT_FLOAT_EQ(Music(), 0);
  EXPECT_TRUE(mixer->ClearFloat("MusicVolume"));
  EXPECT_FLOAT_EQ(Music(), -20);

  EXPECT_FALSE(mixer->SetFloat("Nope", 0));
  // The repeated call must fail again without a second log line.
  EXPECT_FALSE(mixer->SetFloat("Nope", 0));
  EXPECT_EQ(ctx.log().Count("no exposed parameter \"Nope\""), 1u);
  EXPECT_FALSE(mixer->GetFloat("Nope", db));
}

TEST_F(AudioMixerTest, GameMixersChainIntoEachOther) {
  // The settings switch turns "Volume" of the music mixer down to -80 dB.
  auto musicMixer = audio->LoadMixer("Sounds/MusicMixer");
  auto game = audio->LoadMixer("Sounds/GameMixer");
  EXPECT_EQ(musicMixer->output(), game->FindGroup("Music"));
  // The gain of this group takes in the mixer it feeds, which is why the changes to `game` below
  // show up in it.
  AudioMixerGroup out = audio->FindGroup("Sounds/MusicMixer");
  EXPECT_FLOAT_EQ(out.gain(), 1.0f);
  game->SetFloat("MasterVolume", kHalf);
  EXPECT_NEAR(out.gain(), 0.5f, 1e-4);
  musicMixer->SetFloat("Volume", -80);
  EXPECT_EQ(out.gain(), 0.0f);

  auto paused = audio->FindSnapshot("Sounds/GameMixer:Paused");
  ASSERT_TRUE(paused);
  // Both parameters go back to 0 dB so that the Paused snapshot alone accounts for the -10 dB
  // expected below.
  musicMixer->SetFloat("Volume", 0);
  game->SetFloat("MasterVolume", 0);
  paused.TransitionTo(0.5f);
  // Stopped game time must not hold up the 0.5 s transition, which 30 frames complete.
  ctx.time().timeScale = 0;
  ctx.Frames(30);
  EXPECT_NEAR(out.gain(), AudioMixer::DbToLinear(-10), 1e-4);
  EXPECT_FALSE(ctx.log().Contains("error"));
}

TEST(AudioMixerFile, MalformedMixersAreReportedWithTheirPath) {
  struct Case {
    const char* json;
    // Text the error must contain, in most cases the path inside the JSON to the value at fault.
    const char* where;
  };
  const Case cases[] = {
      {R"([])", "JSON object"},
      {R"({"groups": []})", "/groups"},
      {R"({"groups": [{"name": "Master"}, {"name": "Sfx", "parent": "Nope"}]})", "/groups/1/parent"},
      {R"({"groups": [{"name": "Master", "volume": "loud"}]})", "/groups/0/volume"},
      {R"({"groups": [{"name": "Master"}, {"name": "Master"}]})", "second group"},
      {R"({"groups": [{"name": "Master"}], "exposed": {"Volume": "Music"}})", "/exposed/Volume"},
      {R"({"groups": [{"name": "Master"}], "snapshots": [{"name": "A", "volumes": {"Music": 0}}]})", "/snapshots/0/volumes"},
      {R"({"groups": [{"name": "Master"}], "startSnapshot": "Paused"})", "/startSnapshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto m = AudioMixer::FromJson(nlohmann::json::parse(c.json), "Sounds/Broken");
    ASSERT_FALSE(m);
    EXPECT_NE(m.error().find("Sounds/Broken"), std::string::npos) << m.error();
    EXPECT_NE(m.error().find(c.where), std::string::npos) << m.error();
  }

  EngineSettings settings = TestContext::Defaults();
  settings.assetsDir = std::string(FW_TEST_BINARY_DIR) + "/audio_fixtures/mixers";
  // The files fail in different ways: Broken parses but has the wrong type, Cut is not valid JSON,
  // and A and B name each other as output. "Missing" is never written.
  WriteFile(std::filesystem::path(settings.assetsDir) / "Broken.json", R"({"groups": 3})");
  WriteFile(std::filesystem::path(settings.assetsDir) / "Cut.json", R"({"groups": [)");
  WriteFile(std::filesystem::path(settings.assetsDir) / "A.json", R"({"groups": [{"name": "M"}], "output": "B:M"})");
  WriteFile(std::filesystem::path(settings.assetsDir) / "B.json", R"({"groups": [{"name": "M"}], "output": "A:M"})");
  TestContext ctx(settings);
  AudioSystem* audio = AddAudio(ctx.engine(), {.nullDevice = true});
  for (const char* path : {"Broken", "Cut", "Missing"}) {
    SCOPED_TRACE(path);
    auto m = audio->LoadMixer(path);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->masterGroup()) << "a plain mixer stands in";
    EXPECT_TRUE(ctx.log().Contains(std::string(path) + ".json")) << ::testing::PrintToString(ctx.log().Messages());
  }
  audio->LoadMixer("A");
  // Loading A brings in B through its output, and B leads back to A. The loop has to be cut, since
  // a gain that follows outputs around it would never finish; the 1.0 below shows that it does.
  EXPECT_TRUE(ctx.log().Contains("leads back to itself"));
  EXPECT_FLOAT_EQ(audio->FindGroup("A:M").gain(), 1.0f);
}

}  // namespace
}  // namespace fw::testing
