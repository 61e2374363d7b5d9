/*
 * Tests how sound files become AudioClips, from raw bytes through to clips shared between caches.
 * Decoding is tried on WAV bytes built in memory, then on the committed assets through
 * AudioSystem. The MalformedClip tests point an engine at a folder of their own, write files there
 * and load them, expecting a silent clip and a log line rather than a failure. Files have to be
 * written before the load that reads them, because results are cached.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip_cache.h"

namespace fw::testing {
namespace {

// 8-bit WAV samples are unsigned with silence at 128, so each becomes (s - 128) * 256: 0 gives
// -32768, 128 gives 0 and 255 gives 127 * 256 = 32512. 16-bit samples pass through unchanged.
TEST(AudioClipDecode, WavFormatsGiveSixteenBitSamples) {
  struct Case {
    const char* what;
    int channels, bits;
    std::vector<int> stored;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {"8-bit mono", 1, 8, {0, 128, 255}, {-32768, 0, 32512}},
      {"16-bit mono", 1, 16, {-32768, 0, 12345}, {-32768, 0, 12345}},
      {"16-bit stereo", 2, 16, {100, -100, 2000, -2000}, {100, -100, 2000, -2000}},
      {"8-bit stereo", 2, 8, {64, 192}, {-16384, 16384}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto clip = AudioClip::Decode(WavBytes(c.channels, c.bits, 11025, c.stored), "Fixture");
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ(clip.value()->channels(), c.channels);
    EXPECT_EQ(clip.value()->frequency(), 11025);
    EXPECT_EQ(clip.value()->samples(), c.expected);
    // A frame holds one sample for each channel, so the four 16-bit stereo samples make two
    // frames.
    EXPECT_EQ(clip.value()->frames(), c.expected.size() / static_cast<size_t>(c.channels));
  }
}

TEST(AudioClipDecode, SkipsUnknownChunksWithOddPadding) {
  // The insertion point 36 is where the "data" chunk starts: 12 bytes of RIFF header plus 24 of
  // "fmt ". The length 12 is passed explicitly because the literal contains zero bytes: 4 of name,
  // 4 of size, 3 of content and 1 of padding. A reader that skipped 3 bytes instead of 4 would
  // miss the next chunk.
  std::string wav = WavBytes(1, 16, 22050, {7, 8});
  // A 3-byte "LIST" chunk (padded to 4) between "fmt " and "data".
  wav.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
  auto clip = AudioClip::Decode(wav, "Padded");
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ(clip.value()->samples(), (std::vector<int16_t>{7, 8}));
}

// The committed clips come from tools/soundgen: mono 22050 Hz, loops of exact length.
TEST(AudioClipAssets, GeneratedClipsLoadFromBothFormats) {
  TestContext ctx;
  // The null device lets the assets be checked on a machine without a sound card.
  AudioSystem* audio = AddAudio(ctx.engine(), {.nullDevice = true});
  struct Case {
    const char* path;
    size_t frames;  // 0: only "some"
  };
  // Most paths leave out the extension, and the loader must find the file itself. At 22050 Hz,
  // 22050 frames are one second, and 282240 frames are 12.8 seconds.
  const Case cases[] = {
      {"Sounds/Click", 0},           {"Sounds/Hit2.wav", 0},         {"Sounds/Win", 0},
      {"Sounds/Pedalling", 22050},   {"Sounds/FreeWheel", 22050},    {"Sounds/MenuMusic", 16 * 22050},
      {"Sounds/GameplayMusic.ogg", 282240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto clip = audio->LoadClip(c.path);
    ASSERT_FALSE(clip->empty());
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    if (c.frames) {
      EXPECT_EQ(clip->frames(), c.frames);
    }
    // Rules out a clip of the right length that decoded to near silence.
    EXPECT_GT(clip->Peak(), 0.3f);
    EXPECT_EQ(audio->LoadClip(c.path), clip) << "a second load is served from the cache";
  }
  EXPECT_FALSE(ctx.log().Contains("silence"));
}

// Runs the audio fixture on an assets folder inside the test build tree, so broken files never mix
// with the committed ones.
class MalformedClip : public AudioFixture {
 protected:
  // Static because it is called while the base class is still being constructed: the assets folder
  // has to be in the settings before the engine is created.
  static EngineSettings WithFixtureAssets() {
    EngineSettings s = TestContext::Defaults();
    s.assetsDir = std::string(FW_TEST_BINARY_DIR) + "/audio_fixtures/malformed";
    return s;
  }
  MalformedClip() : AudioFixture(WithFixtureAssets()) {}
};

TEST_F(MalformedClip, GivesASilentClipAndOneLineNamingTheFile) {
  std::filesystem::path dir = ctx.engine().settings().assetsDir;
  // A committed clip supplies a genuine Ogg start, so the truncated case gets past the signature
  // and fails further in.
  auto good = AssetStore(FW_ASSETS_DIR).ReadBytes("Sounds/Win.ogg");
  ASSERT_TRUE(good) << good.error();
  std::string goodOgg = good.value();
  std::string wav = WavBytes(1, 16, 22050, {1, 2, 3, 4});
  std::string overrun = wav;
  // Byte 40 is the lowest byte of the little-endian data size, which was 8 for four 16-bit
  // samples. It now reads 127.
  overrun[40] = '\x7f';  // the data chunk claims far more bytes than the file has
  struct Case {
    const char* file;
    std::string bytes;
    const char* why;
  };
  // Header.wav stops after 20 bytes, that is the 12-byte RIFF header and the 8-byte head of "fmt
  // ", with the chunk's body missing. Deep.wav is well formed apart from its depth, so 24-bit is
  // the one reason to refuse it. Garbage.ogg has the right signature followed by filler.
  const Case cases[] = {
      {"Bad/Empty.wav", "", "empty"},
      {"Bad/Text.wav", "not a sound at all", "neither a WAV nor an Ogg"},
      {"Bad/Header.wav", wav.substr(0, 20), "chunk"},
      {"Bad/Deep.wav", WavBytes(1, 24, 22050, {}), "24-bit"},
      {"Bad/Overrun.wav", overrun, "claims"},
      {"Bad/Garbage.ogg", "OggS" + std::string(300, '\x5a'), "Ogg Vorbis"},
      {"Bad/Truncated.ogg", goodOgg.substr(0, 60), "Ogg Vorbis"},
  };
  for (const auto& c : cases) WriteFile(dir / c.file, c.bytes);

  AudioSource* sfx = Source("Sfx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ctx.log().Clear();
    auto clip = audio->LoadClip(c.file);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->empty());
    // Counting by full path shows both that the line names the file and that there is just one.
    EXPECT_EQ(ctx.log().Count((dir / c.file).string()), 1u);
    EXPECT_TRUE(ctx.log().Contains(c.why)) << ::testing::PrintToString(ctx.log().Messages());
    audio->LoadClip(c.file);
    EXPECT_EQ(ctx.log().Count((dir / c.file).string()), 1u) << "the bad file is reported once";
    sfx->PlayOneShot(clip);
  }
  ctx.log().Clear();
  // A file that does not exist is handled like a broken one: an empty clip and a line with the
  // requested path.
  EXPECT_TRUE(audio->LoadClip("Bad/Missing")->empty());
  EXPECT_TRUE(ctx.log().Contains("Bad/Missing"));

  ctx.Frame();
  // Silent one-shots are still recorded by the device, one for each bad file.
  EXPECT_EQ(played().size(), std::size(cases));
  EXPECT_FALSE(sfx->isPlaying()) << "silent clips end at once";
}

TEST_F(MalformedClip, SceneWithABadClipStillLoads) {
  // The signature is there but the rest of the header is not. The clip is loaded as part of
  // reading the scene, so its failure must not become a failure of the scene.
  WriteFile(std::filesystem::path(ctx.engine().settings().assetsDir) / "Bad/Scene.wav", "RIFF????");
  auto objects = ctx.Load(nlohmann::json::parse(R"({"objects": [{"name": "Speaker",
      "components": [{"type": "AudioSource", "clip": "Bad/Scene.wav"}]}]})"));
  ASSERT_TRUE(objects) << objects.error();
  auto* source = objects.value()[0]->GetComponent<AudioSource>();
  ASSERT_NE(source->clip, nullptr);
  EXPECT_TRUE(source->clip->empty());
  EXPECT_TRUE(ctx.log().Contains("Bad/Scene.wav"));
}

// Every fresh engine (the simulator's races) shares what an earlier one decoded, but only
// while the file's bytes are the same: an edited file is heard as edited.
TEST_F(MalformedClip, DecodedClipsAreSharedAcrossCachesWhileTheFileIsUnchanged) {
  std::filesystem::path dir = ctx.engine().settings().assetsDir;
  WriteFile(dir / "Shared/Tone.wav", WavBytes(1, 16, 22050, {1, 2, 3}));
  AssetStore store(dir.string());
  // Two separate caches, so the pointer equality below has to come from something they share and
  // not from either one's own entries.
  AudioClipCache first, second;
  auto a = first.Load(store, "Shared/Tone");
  ASSERT_EQ(a->samples(), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(a->path(), "Shared/Tone");
  EXPECT_EQ(second.Load(store, "Shared/Tone"), a) << "decoded once for the process";
  EXPECT_EQ(audio->LoadClip("Shared/Tone"), a);

  // The same bytes under a second name give a second clip object, because a clip carries the path
  // it was asked for; the samples are equal.
  auto withExtension = second.Load(store, "Shared/Tone.wav");
  EXPECT_EQ(withExtension->path(), "Shared/Tone.wav") << "each asset path keeps its own path";
  EXPECT_EQ(withExtension->samples(), a->samples());

  WriteFile(dir / "Shared/Tone.wav", WavBytes(1, 16, 22050, {4, 5, 6, 7}));
  // A cache with no entry for this path must look at the file again, which is what exposes the
  // edit.
  AudioClipCache third;
  auto edited = third.Load(store, "Shared/Tone");
  EXPECT_NE(edited, a);
  EXPECT_EQ(edited->samples(), (std::vector<int16_t>{4, 5, 6, 7}));
  // `a` is still held here. Decoding the edited file must build a new clip, not refill the old
  // one.
  EXPECT_EQ(a->samples(), (std::vector<int16_t>{1, 2, 3})) << "a shared clip never changes under its holders";

  WriteFile(dir / "Shared/Tone.wav", "RIFF????");
  AudioClipCache fourth;
  // Cleared so that the count below covers just the load by `fourth`.
  ctx.log().Clear();
  EXPECT_TRUE(fourth.Load(store, "Shared/Tone")->empty()) << "a file gone bad is not served from the shared store";
  EXPECT_EQ(ctx.log().Count((dir / "Shared/Tone.wav").string()), 1u);
}

}  // namespace
}  // namespace fw::testing
