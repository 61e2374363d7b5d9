#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace fw::testing {
namespace {

class AudioSourceTest : public AudioFixture {
 protected:
  std::vector<AudioSystem::VoiceInfo> VoicesOf(const std::string& source) const {
    std::vector<AudioSystem::VoiceInfo> out;
    for (auto& v : audio->Voices())
      if (v.source == source) out.push_back(v);
    return out;
  }
};

TEST_F(AudioSourceTest, OverlappingOneShotsAreRecordedAndEndOnTheirOwn) {
  auto longClip = Clip("Long", 0.5), shortClip = Clip("Short", 0.2);
  AudioSource* sfx = Source("Sfx");
  sfx->volume = 0.8f;
  ctx.Frames(6);
  double startedAt = ctx.time().time;
  sfx->PlayOneShot(longClip);
  sfx->PlayOneShot(shortClip, 0.5f);
  sfx->PlayOneShot(longClip, 0.25f);

  ASSERT_EQ(played().size(), 3u);
  const std::pair<const char*, float> expected[] = {{"Long", 0.8f}, {"Short", 0.4f}, {"Long", 0.2f}};
  for (size_t i = 0; i < 3; ++i) {
    const AudioPlayRecord& r = played()[i];
    EXPECT_EQ(r.clip, expected[i].first);
    EXPECT_EQ(r.source, "Sfx");
    EXPECT_TRUE(r.oneShot);
    EXPECT_FALSE(r.loop);
    EXPECT_FLOAT_EQ(r.volume, expected[i].second);
    EXPECT_FLOAT_EQ(r.gain, expected[i].second) << "2D, unmixed: the gain is the volume";
    EXPECT_DOUBLE_EQ(r.time, startedAt);
  }
  EXPECT_TRUE(sfx->isPlaying());
  EXPECT_EQ(VoicesOf("Sfx").size(), 3u);

  ctx.Frames(15);  // 0.25 s: the short one is over
  EXPECT_EQ(VoicesOf("Sfx").size(), 2u);
  EXPECT_TRUE(sfx->isPlaying());
  ctx.Frames(16);
  EXPECT_TRUE(VoicesOf("Sfx").empty());
  EXPECT_FALSE(sfx->isPlaying());
}

TEST_F(AudioSourceTest, PlayPauseStopAndLoopKeepTheirState) {
  AudioSource* s = Source("Engine", Clip("Hum", 0.5));
  s->Play();
  ctx.Frames(15);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.25, 1e-3);

  s->Pause();
  ctx.Frames(10);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.25, 1e-3) << "a paused clip holds its place";
  s->UnPause();
  ctx.Frames(16);
  EXPECT_FALSE(s->isPlaying()) << "a clip without loop ends";
  EXPECT_EQ(s->time(), 0.0f);

  s->loop = true;
  s->pitch = 2.0f;
  s->Play();
  ctx.Frames(20);  // 1/3 s at double speed: once round and 1/6 s into the second turn
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 1.0 / 6.0, 1e-3);
  s->mute = true;
  ctx.Frame();
  EXPECT_EQ(audio->Voices().at(0).params.gain, 0.0f);
  EXPECT_TRUE(s->isPlaying()) << "a muted source plays on, silently";
  s->mute = false;
  s->Play();
  EXPECT_EQ(audio->Voices().size(), 1u) << "Play restarts the clip instead of layering it";
  EXPECT_EQ(s->time(), 0.0f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(audio->Voices().empty());

  s->playOnAwake = true;
  s->Play();
  s->SetEnabled(false);
  EXPECT_TRUE(audio->Voices().empty()) << "a disabled source is silent";
  s->Play();
  EXPECT_TRUE(audio->Voices().empty());
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying()) << "enabling plays on awake again";

  ASSERT_EQ(played().size(), 5u);
  EXPECT_FALSE(played()[0].loop);
  EXPECT_TRUE(played()[1].loop);
  EXPECT_FLOAT_EQ(played()[1].pitch, 2.0f);

  ctx.world().Destroy(s->gameObject());
  ctx.Frame();
  EXPECT_TRUE(audio->Voices().empty()) << "a destroyed source takes its sounds with it";
}

TEST_F(AudioSourceTest, DistanceFadesLinearlyToSilenceAtMaxDistance) {
  struct Case {
    float distance, blend, gain;
  };
  const Case cases[] = {
      {0.5f, 1, 0.8f}, {2, 1, 0.8f}, {6, 1, 0.4f}, {10, 1, 0.0f}, {40, 1, 0.0f},
      {6, 0.5f, 0.6f}, {40, 0, 0.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "distance " << c.distance << ", blend " << c.blend);
    AudioSource* s = Source("Speaker", Clip("Hum", 1.0));
    s->volume = 0.8f;
    s->spatialBlend = c.blend;
    s->minDistance = 2;
    s->maxDistance = 10;
    s->transform().SetPosition({0, 0, c.distance});
    s->PlayOneShot(s->clip);
    EXPECT_NEAR(played().back().gain, c.gain, 1e-5);
    EXPECT_NEAR(played().back().position.z, c.distance, 1e-5);
    ctx.world().DestroyImmediate(s->gameObject());
  }
}

TEST_F(AudioSourceTest, MovingListenerChangesGainAndDirection) {
  AudioSource* s = Source("Siren", Clip("Hum", 1.0));
  s->loop = true;
  s->spatialBlend = 1;
  s->minDistance = 1;
  s->maxDistance = 20;
  s->transform().SetPosition({5, 0, 0});
  // Facing +X, the source is straight ahead.
  listener->transform().SetEulerAngles({0, 90, 0});
  s->Play();
  ctx.Frame();
  ASSERT_EQ(audio->Voices().size(), 1u);
  VoiceParams p = audio->Voices()[0].params;
  EXPECT_NEAR(p.gain, (20 - 5) / 19.0f, 1e-5);
  EXPECT_NEAR(p.position.z, 5, 1e-4);
  EXPECT_NEAR(p.position.x, 0, 1e-4);

  listener->transform().SetPosition({-30, 0, 0});
  ctx.Frame();
  p = audio->Voices()[0].params;
  EXPECT_EQ(p.gain, 0.0f) << "beyond the maximum distance nothing is heard";
  EXPECT_TRUE(s->isPlaying()) << "but the loop goes on";
}

TEST_F(AudioSourceTest, ListenerPauseHoldsSoundsExceptThoseThatIgnoreIt) {
  AudioSource* music = Source("Music", Clip("Song", 4.0));
  music->loop = true;
  AudioSource* ui = Source("Ui", Clip("Click", 2.0));
  ui->ignoreListenerPause = true;
  music->Play();
  ui->Play();
  ctx.Frames(6);

  AudioListener::SetPause(true);
  EXPECT_TRUE(AudioListener::pause());
  ctx.Frames(30);
  EXPECT_NEAR(music->time(), 0.1, 1e-3);
  EXPECT_NEAR(ui->time(), 0.6, 1e-3);
  EXPECT_TRUE(music->isPlaying()) << "a paused listener leaves isPlaying alone";
  music->PlayOneShot(Clip("Late", 0.1));
  EXPECT_TRUE(played().back().startedPaused);

  AudioListener::SetVolume(0.5f);
  ctx.Frame();
  for (auto& v : audio->Voices()) EXPECT_FLOAT_EQ(v.params.gain, 0.5f) << v.clip;
  AudioListener::SetPause(false);
  ctx.Frames(6);
  EXPECT_NEAR(music->time(), 0.2, 1e-3);
}

TEST_F(AudioSourceTest, OneShotFloodCannotPushOutOtherSounds) {
  AudioSource* music = Source("Music", Clip("Song", 4.0));
  music->loop = true;
  music->Play();
  AudioSource* wheel = Source("Wheel");
  auto tick = Clip("Tick", 1.0);
  for (int i = 0; i < 40; ++i) wheel->PlayOneShot(tick);
  EXPECT_EQ(VoicesOf("Wheel").size(), static_cast<size_t>(AudioSystem::kMaxOneShotsPerSource));

  // Many sources at once: the voice limit gives way with the oldest one-shots.
  for (int i = 0; i < 40; ++i) Source("Crowd" + std::to_string(i))->PlayOneShot(tick);
  EXPECT_EQ(static_cast<int>(audio->Voices().size()), audio->device().maxVoices());
  EXPECT_EQ(VoicesOf("Music").size(), 1u);
  EXPECT_EQ(VoicesOf("Crowd39").size(), 1u);
  EXPECT_TRUE(VoicesOf("Wheel").empty());
}

TEST_F(AudioSourceTest, SceneSourcePlaysOnAwakeThroughItsMixerGroup) {
  auto objects = ctx.Load(nlohmann::json::parse(R"({"objects": [{"name": "Horn", "position": [0, 0, 3],
      "components": [{"type": "AudioSource", "clip": "Sounds/Click", "volume": 0.5, "loop": true,
                      "spatialBlend": 1, "minDistance": 1, "maxDistance": 5,
                      "outputAudioMixerGroup": "Sounds/SfxMixer:Hits"}]}]})"));
  ASSERT_TRUE(objects) << objects.error();
  ASSERT_EQ(played().size(), 1u);
  EXPECT_EQ(played()[0].clip, "Click");
  EXPECT_EQ(played()[0].source, "Horn");
  EXPECT_EQ(played()[0].group, "Sounds/SfxMixer/Hits");
  EXPECT_TRUE(played()[0].loop);
  EXPECT_NEAR(played()[0].gain, 0.5f * 0.5f, 1e-5);
  EXPECT_FALSE(ctx.log().Contains("error"));
}

}  // namespace
}  // namespace fw::testing
