#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/device/device_setup.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/scene_manager.h"
#include "game/frontend/loading_splash.h"
#include "game/performance/quality_killer.h"
#include "game/platform/platform_services.h"
#include "game/race/pref_keys.h"
#include "game/telemetry/firebase_manager.h"
#include "support/scripted_services.h"
#include "support/test_context.h"

namespace fs = std::filesystem;

namespace {

struct SplashTest : ::testing::Test {
  void SetUp() override {
    root = fs::temp_directory_path() / ("fw_splash_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "Scenes");
    std::ofstream(root / "Scenes/Game.json") << R"({"objects": [{"name": "Level"}]})";
    dataDir = root / "data";
    analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
    analytics->inlineCallbacks = true;
    Platform().analytics = analytics;
    Platform().remoteConfig = std::make_shared<fw::testing::ScriptedRemoteConfig>();
  }
  void TearDown() override {
    Platform() = {};
    QualityKiller::instance.Reset();
    fs::remove_all(root);
  }
  // A fresh process on the same data folder: engine, device, facade and splash.
  std::unique_ptr<fw::testing::TestContext> Launch(int graphicsMB = 2048, int systemMB = 4096, std::string gpu = {},
                                                   int requestedQuality = -1) {
    auto s = fw::testing::TestContext::Defaults();
    s.assetsDir = root.string();
    s.dataDir = dataDir.string();
    s.buildScenes = {"Scenes/Boot", "Scenes/Game"};
    auto ctx = std::make_unique<fw::testing::TestContext>(s);
    fw::DeviceProfile phone;
    phone.name = "test phone";
    phone.values.graphicsMemoryMB = graphicsMB;
    phone.values.systemMemoryMB = systemMB;
    if (!gpu.empty()) phone.values.graphicsDeviceName = gpu;
    fw::SystemInfoSettings info;
    info.requestedQualityLevel = requestedQuality;
    fw::AddDeviceSystems(ctx->engine(), phone, info);
    ctx->world().CreateObject("Firebase")->AddComponent<FirebaseManager>()->defaultsAsset.clear();
    fw::GameObject* go = ctx->world().CreateObject("Splash");
    go->SetActive(false);
    splash = go->AddComponent<LoadingSplash>();
    splash->ClassicMode = "Game";
    panel = ctx->world().CreateObject("Panel");
    panel->SetActive(false);
    privacy = ctx->world().CreateObject("Privacy");
    privacy->SetActive(false);
    splash->LoadingPanel = panel;
    splash->PrivacyPolicyPanel = privacy;
    go->SetActive(true);
    return ctx;
  }
  // Runs until the game scene replaced the boot objects; returns the game time it happened at.
  double RunUntilActivated(fw::testing::TestContext& ctx, double limit = 60) {
    while (ctx.time().time < limit) {
      ctx.Frame();
      if (ctx.world().Find("Level")) return ctx.time().time;
      if (splash && splash->load() && splash->load()->progress < 0.9f)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
  fs::path root, dataDir;
  std::shared_ptr<fw::testing::ScriptedAnalytics> analytics;
  LoadingSplash* splash = nullptr;
  fw::GameObject* panel = nullptr;
  fw::GameObject* privacy = nullptr;
};

}  // namespace

TEST_F(SplashTest, FirstAndSecondLaunch) {
  {
    auto ctx = Launch();
    ctx->Frames(3);
    EXPECT_EQ(ctx->engine().prefs().GetInt(PrefKeys::Session), 1);
    EXPECT_TRUE(ctx->engine().prefs().HasKey(PrefKeys::FirstOpenLogged));
    EXPECT_TRUE(panel->activeSelf());
  }
  auto first = analytics->events();
  EXPECT_EQ(std::count(first.begin(), first.end(), "first_open_lifetime"), 1);
  EXPECT_EQ(std::count(first.begin(), first.end(), "s_1_loading_screen"), 1);
  {
    auto ctx = Launch();
    ctx->Frames(3);
    EXPECT_EQ(ctx->engine().prefs().GetInt(PrefKeys::Session), 2);
  }
  auto both = analytics->events();
  EXPECT_EQ(std::count(both.begin(), both.end(), "first_open_lifetime"), 1) << "once per installation";
  EXPECT_EQ(std::count(both.begin(), both.end(), "s_2_loading_screen"), 1);
}

TEST_F(SplashTest, WaitAndQualityFollowTheDevicesMemory) {
  struct Wait {
    int graphicsMB;
    float seconds;
  } waits[] = {{512, 20}, {1024, 20}, {1025, 15}, {3100, 15}, {3101, 10}};
  for (auto& w : waits) EXPECT_EQ(LoadingSplash::ActivationWaitSeconds(w.graphicsMB), w.seconds) << w.graphicsMB;

  struct Quality {
    int systemMB;
    int level;
    int frameRate;
  } levels[] = {{3499, 0, -1}, {3500, 1, -1}, {6399, 1, -1}, {6400, 2, 60}};
  for (auto& q : levels) {
    fw::QualitySettings::SetTargetFrameRate(-1);
    auto ctx = Launch(2048, q.systemMB);
    ctx->Frame();
    EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), q.level) << q.systemMB;
    EXPECT_EQ(fw::QualitySettings::targetFrameRate(), q.frameRate) << q.systemMB;
  }
}

// A software rasteriser draws the demo at a third of the frame rate of level 0 on any amount of
// memory: it starts at level 0. A level the player asked for wins over both.
TEST_F(SplashTest, SoftwareRasteriserStartsAtTheLowestQualityUnlessThePlayerChose) {
  struct Case {
    const char* gpu;
    int systemMB;
    int requested;
    int level;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 16000, -1, 0},
      {"softpipe", 16000, -1, 0},
      {"Google SwiftShader", 16000, -1, 0},
      {"Adreno (TM) 640", 16000, -1, 2},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 16000, 2, 2},
      {"Adreno (TM) 640", 2000, 1, 1},
  };
  for (const Case& c : cases) {
    fw::QualitySettings::SetQualityLevel(1);
    auto ctx = Launch(2048, c.systemMB, c.gpu, c.requested);
    ctx->Frame();
    EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), c.level) << c.gpu << " asked " << c.requested;
    if (c.requested < 0 && c.level == 0) {
      EXPECT_TRUE(ctx->log().Contains("is a software rasteriser")) << c.gpu;
    }
  }
}

TEST_F(SplashTest, GameSceneActivatesAfterTheWaitAndThePrivacyPanelHoldsIt) {
  {
    auto ctx = Launch(4096);
    double at = RunUntilActivated(*ctx);
    EXPECT_NEAR(at, 10.0, 0.05);
  }
  auto ctx = Launch(4096);
  ctx->Seconds(2);
  splash->PrivacyPolicyOpen();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(privacy->activeSelf());
  ctx->Frames(30 * 60);  // 30 s with the game's time stopped
  EXPECT_EQ(ctx->world().Find("Level"), nullptr);
  splash->PrivacyPolicyClose();
  EXPECT_TRUE(panel->activeSelf());
  double at = RunUntilActivated(*ctx);
  EXPECT_NEAR(at, 10.0, 0.05) << "game time stood still while the panel was open";
  EXPECT_NEAR(ctx->time().unscaledTime, 40.0, 0.1);
}

TEST_F(SplashTest, BlacklistedDeviceWaitsFiveSecondsOfRealTimeMore) {
  auto ctx = Launch(4096);
  ctx->world().CreateObject("Quality")->AddComponent<QualityKiller>()->IsTargetDevice = true;
  double at = RunUntilActivated(*ctx);
  EXPECT_NEAR(at, 15.0, 0.05);
}
