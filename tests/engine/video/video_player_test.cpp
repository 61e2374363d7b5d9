#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/net/network.h"
#include "engine/video/video_player.h"
#include "support/temp_cleanup.h"
#include "support/http_test_server.h"
#include "support/test_context.h"

using fw::VideoPlayer;
using fw::testing::HttpTestResponse;

namespace {

// The boot splash's clip: 384 x 216, 30 frames per second, 120 frames (4 s), dusk-blue sky at
// the top.
constexpr const char* kClip = "Video/boot_loop.webm";

std::string ClipPath() { return (std::filesystem::path(FW_ASSETS_DIR) / kClip).string(); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct VideoTest : ::testing::Test {
  VideoPlayer* Spawn(const std::string& url) {
    auto* p = ctx.SpawnWith<VideoPlayer>("video");
    p->url = url;
    return p;
  }
  // Decoding runs on its own thread: step frames (each a sixtieth of a second on the manual
  // clock) and give it a moment between them, up to a bound.
  template <class F>
  bool FramesUntil(F cond, int max = 4000) {
    for (int i = 0; i < max; ++i) {
      if (cond()) return true;
      ctx.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  // Two milliseconds of wall time per frame leave the decoder (under a millisecond a picture
  // here) room on a busy machine.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      ctx.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void TearDown() override { fw::Network::SetOfflineOverride(false); }
  fw::testing::HttpTestServer server;
  fw::testing::TestContext ctx;
};

}  // namespace

TEST_F(VideoTest, PreparesTheFirstPictureIntoItsOwnTextureAndPlaysOnFrameTime) {
  auto* p = Spawn(kClip);
  p->Prepare();
  EXPECT_FALSE(p->isPrepared()) << "the source opens in the background";
  ASSERT_TRUE(FramesUntil([&] { return p->isPrepared(); }));
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->width(), 384);
  EXPECT_EQ(p->height(), 216);
  EXPECT_NEAR(p->frameRate(), 30.0, 1e-6);
  EXPECT_NEAR(p->length(), 4.0, 0.05);
  fw::ImagePtr texture = p->texture();
  ASSERT_EQ(texture->rgba.size(), 384u * 216u * 4u);
  EXPECT_EQ(p->frame(), 0);
  // Top left is the sky: (0.13, 0.16, 0.24) within what 4:2:0 video keeps.
  const uint8_t* px = texture->Pixel(2, 2);
  EXPECT_NEAR(px[0], 33, 6);
  EXPECT_NEAR(px[1], 41, 6);
  EXPECT_NEAR(px[2], 61, 6);
  EXPECT_EQ(px[3], 255);

  Step(30);
  EXPECT_EQ(p->frame(), 0) << "prepared, not playing";
  uint64_t version = texture->version;
  p->Play();
  Step(60);  // one second
  EXPECT_TRUE(p->isPlaying());
  EXPECT_NEAR(static_cast<double>(p->frame()), 30.0, 2.0);
  EXPECT_NEAR(p->time(), 1.0, 0.07);
  EXPECT_GT(texture->version, version + 20) << "a new picture nearly every other frame";
  EXPECT_EQ(p->texture(), texture) << "one texture for the player's life";

  p->Pause();
  long long paused = p->frame();
  Step(30);
  EXPECT_EQ(p->frame(), paused);
}

TEST_F(VideoTest, EndsOrLoopsAtTheEndOfTheClip) {
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping);
    auto* p = Spawn(kClip);
    p->isLooping = looping;
    p->Play();  // prepares first, then starts by itself
    ASSERT_TRUE(FramesUntil([&] { return p->isPlaying(); }));
    Step(5 * 60);
    if (looping) {
      EXPECT_TRUE(p->isPlaying());
      EXPECT_EQ(p->loopCount(), 1);
      EXPECT_NEAR(static_cast<double>(p->frame()), 30.0, 3.0) << "a second into the second round";
    } else {
      EXPECT_FALSE(p->isPlaying());
      EXPECT_EQ(p->frame(), 119) << "the last picture stays";
    }
    ctx.world().DestroyImmediate(p->gameObject());
  }
}

TEST_F(VideoTest, OpensAssetPathsFilesAndAddresses) {
  server.Route("/clip.webm", HttpTestResponse::Ok(ReadFile(ClipPath()), "video/webm"));
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"assets path", kClip},
      {"absolute path", ClipPath()},
      {"file address", "file://" + ClipPath()},
      {"http address", server.Url("/clip.webm")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* p = Spawn(c.url);
    p->Prepare();
    ASSERT_TRUE(FramesUntil([&] { return p->isPrepared() || p->failed(); }));
    EXPECT_TRUE(p->isPrepared());
    EXPECT_EQ(p->width(), 384);
    ctx.world().DestroyImmediate(p->gameObject());
  }
}

TEST_F(VideoTest, BadSourcesAreLoggedAndNeverPrepare) {
  const std::string dir = fw::testing::TestScratchDir().string();
  std::ofstream(dir + "/not_a_video.webm") << "plain text, not a video";
  server.Route("/gone.webm", HttpTestResponse::Status(404, "gone"));
  server.Route("/garbage.webm", HttpTestResponse::Ok(std::string(4096, '\x42'), "video/webm"));
  struct Case {
    const char* name;
    std::string url;
    bool offline;
  };
  const Case cases[] = {
      {"missing file", "Video/no_such_clip.webm", false},
      {"not a video", dir + "/not_a_video.webm", false},
      {"http error", server.Url("/gone.webm"), false},
      {"garbage over http", server.Url("/garbage.webm"), false},
      {"a protocol that is not allowed", "pipe:0", false},
      {"offline", server.Url("/clip.webm"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::Network::SetOfflineOverride(c.offline);
    size_t requests = server.RequestCount();
    auto* p = Spawn(c.url);
    p->Play();
    ASSERT_TRUE(FramesUntil([&] { return p->failed(); }, 2000));
    Step(5);
    EXPECT_FALSE(p->isPrepared());
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->texture()->rgba.empty());
    EXPECT_TRUE(ctx.log().Contains(c.url + (c.offline ? " not opened: offline" : ": cannot open"))) << "names the source";
    if (c.offline) {
      EXPECT_EQ(server.RequestCount(), requests) << "nothing sent while offline";
    }
    ctx.world().DestroyImmediate(p->gameObject());
  }
}

TEST_F(VideoTest, PasswordsInAnAddressStayOutOfTheLog) {
  auto* p = Spawn("http://user:secret@127.0.0.1:" + std::to_string(fw::testing::HttpTestServer::UnusedPort()) +
                  "/clip.webm");
  p->Prepare();
  ASSERT_TRUE(FramesUntil([&] { return p->failed(); }, 2000));
  EXPECT_TRUE(ctx.log().Contains("http://***@127.0.0.1"));
  EXPECT_FALSE(ctx.log().Contains("secret"));
}

// A source that never answers holds no frame and no shutdown: the decoder's thread waits, the
// frame loop does not, and destroying the player ends the wait.
TEST_F(VideoTest, ASourceThatNeverAnswersHoldsUpNeitherFramesNorShutdown) {
  server.Route("/hang.webm", HttpTestResponse::Hang());
  auto* p = Spawn(server.Url("/hang.webm"));
  p->Play();
  ASSERT_TRUE(server.WaitForRequests(1));
  Step(120);
  EXPECT_FALSE(p->isPrepared());
  EXPECT_EQ(ctx.time().frameCount, 120u);
  ctx.world().DestroyImmediate(p->gameObject());
  p = Spawn(server.Url("/hang.webm"));
  p->Prepare();
  ASSERT_TRUE(server.WaitForRequests(2));
  p->Stop();
  EXPECT_FALSE(p->isPrepared());
}
