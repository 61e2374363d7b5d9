#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"
#include "game/frontend/video_player_script.h"
#include "support/test_context.h"

namespace {

constexpr const char* kClip = "Video/boot_loop.webm";

struct VideoScriptTest : ::testing::Test {
  // The script, its player and its image on one object, as in the boot scene.
  VideoPlayerScript* Spawn(bool withPlayer, bool withImage, const std::string& url) {
    fw::GameObject* go = ctx.world().CreateObject("video");
    go->SetActive(false);
    player = go->AddComponent<fw::VideoPlayer>();
    image = go->AddComponent<fw::ui::RawImage>();
    auto* script = go->AddComponent<VideoPlayerScript>();
    if (withPlayer) script->videoPlayer = player;
    if (withImage) script->rawImage = image;
    script->videoUrl = url;
    go->SetActive(true);
    return script;
  }
  // Frames of a sixtieth of a second, with a moment between them for the decoder thread.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      ctx.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  fw::testing::TestContext ctx;
  fw::VideoPlayer* player = nullptr;
  fw::ui::RawImage* image = nullptr;
};

}  // namespace

TEST_F(VideoScriptTest, WithoutAPlayerAnImageOrAnAddressNothingHappens) {
  struct Case {
    const char* name;
    bool player, image;
    const char* url;
  };
  const Case cases[] = {
      {"no player", false, true, kClip},
      {"no image", true, false, kClip},
      {"no address", true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Spawn(c.player, c.image, c.url);
    Step(150);
    EXPECT_TRUE(player->url.empty());
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(image->GetTexture(), nullptr);
    ctx.world().DestroyImmediate(player->gameObject());
  }
}

TEST_F(VideoScriptTest, ShowsThePlayersTextureAndPlaysAtTheFirstCheckAfterItIsPrepared) {
  Spawn(true, true, kClip);
  ctx.Frame();  // the script's first frame
  EXPECT_EQ(player->url, kClip);
  EXPECT_EQ(player->renderMode, fw::VideoRenderMode::APIOnly);
  // Prepared long before the first check: a busy machine gets wall time, not game time.
  for (int i = 0; i < 20 && !player->isPrepared(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ctx.Frame();
  }
  ASSERT_TRUE(player->isPrepared());
  ASSERT_LT(ctx.time().time, 0.5);
  EXPECT_EQ(image->GetTexture(), nullptr) << "checked once a second";
  EXPECT_FALSE(player->isPlaying());
  while (ctx.time().time < 1.05) Step(1);  // past the first check
  EXPECT_EQ(image->GetTexture(), player->texture());
  EXPECT_TRUE(player->isPlaying());
  Step(30);
  EXPECT_GT(player->frame(), 10) << "the video runs";
}

TEST_F(VideoScriptTest, ChecksRunOnGameTime) {
  Spawn(true, true, kClip);
  ctx.time().timeScale = 0;
  Step(150);
  EXPECT_TRUE(player->isPrepared());
  EXPECT_EQ(image->GetTexture(), nullptr) << "no check while the game's time is stopped";
  ctx.time().timeScale = 1;
  Step(65);
  EXPECT_TRUE(player->isPlaying());
}
