/*
 * Runs the loading splash through whole launches: session counting, payment of an owed win, the
 * quality level, the wait before the game scene takes over, the privacy panel and the progress
 * bar. Each Launch() builds a new engine on the same data folder, so preferences carry over, and
 * the scripted analytics gathers the events of all launches in a test. Launch() also repoints the
 * fixture's splash and panels, which belong to the latest context. Tests step the frames by hand
 * and compare the game clock with the expected wait.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/device/device_setup.h"
#include "engine/device/system_info.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/frontend/loading_splash.h"
#include "game/performance/quality_killer.h"
#include "game/platform/platform_services.h"
#include "game/race/pref_keys.h"
#include "game/race/win_ledger.h"
#include "game/telemetry/firebase_manager.h"
#include "support/scripted_services.h"
#include "support/test_context.h"

namespace fs = std::filesystem;

namespace {

struct SplashTest : ::testing::Test {
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folders.
    root = fs::temp_directory_path() / ("fw_splash_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "Scenes");
    // The smallest possible game scene; its one object is what RunUntilActivated() looks for.
    std::ofstream(root / "Scenes/Game.json") << R"({"objects": [{"name": "Level"}]})";
    dataDir = root / "data";
    analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
    analytics->inlineCallbacks = true;
    Platform().analytics = analytics;
    Platform().remoteConfig = std::make_shared<fw::testing::ScriptedRemoteConfig>();
  }
  void TearDown() override {
    // The platform services and the QualityKiller instance outlive a context, so they are cleared
    // here for the next test.
    Platform() = {};
    QualityKiller::instance.Reset();
    fs::remove_all(root);
  }
  // A fresh process on the same data folder: engine, device, facade and splash.
  std::unique_ptr<fw::testing::TestContext> Launch(int graphicsMB = 2048, int systemMB = 4096, std::string gpu = {},
                                                   int requestedQuality = -1,
                                                   fw::NetworkReachability reachability =
                                                       fw::NetworkReachability::ReachableViaLocalAreaNetwork) {
    auto s = fw::testing::TestContext::Defaults();
    s.assetsDir = root.string();
    s.dataDir = dataDir.string();
    s.buildScenes = {"Scenes/Boot", "Scenes/Game"};
    auto ctx = std::make_unique<fw::testing::TestContext>(s);
    fw::DeviceProfile phone;
    phone.name = "test phone";
    phone.values.graphicsMemoryMB = graphicsMB;
    phone.values.systemMemoryMB = systemMB;
    // An empty name leaves the profile's own default GPU name in place.
    if (!gpu.empty()) phone.values.graphicsDeviceName = gpu;
    fw::SystemInfoSettings info;
    info.requestedQualityLevel = requestedQuality;
    // Set before the splash is activated, so that its start already sees the connectivity of the
    // case.
    fw::AddDeviceSystems(ctx->engine(), phone, info).info->SetReachabilityOverride(reachability);
    ctx->world().CreateObject("Firebase")->AddComponent<FirebaseManager>()->defaultsAsset.clear();
    fw::GameObject* go = ctx->world().CreateObject("Splash");
    // Held inactive until the scene name and both panels are assigned, since the splash uses them
    // once it starts.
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
    // The limit is in game time, so call this only while the game clock runs. A result of -1 means
    // the scene never came.
    while (ctx.time().time < limit) {
      ctx.Frame();
      // Checked before the splash is touched, because the scene switch removes the splash along
      // with the boot objects.
      if (ctx.world().Find("Level")) return ctx.time().time;
      // Simulated frames take almost no real time. While the load is still below 0.9 each one
      // gives up a millisecond, or the game clock could run far ahead of the loading.
      if (splash && splash->load() && splash->load()->progress < 0.9f)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
  // A 400-unit bar with its percent text and the bicycle icon riding it. They survive the
  // switch to the game scene so that a test can read what the splash last wrote.
  void AddBar(fw::testing::TestContext& ctx, float loadingTime) {
    auto uiObject = [&](const char* name) {
      fw::GameObject* go = ctx.world().CreateObject(name);
      go->dontDestroyOnLoad = true;
      return go;
    };
    fw::GameObject* bar = uiObject("Bar");
    bar->AddComponent<fw::ui::RectTransform>()->SetSizeDelta({400, 20});
    barFill = bar->AddComponent<fw::ui::Image>();
    percentText = uiObject("Percent")->AddComponent<fw::ui::Text>();
    iconRect = uiObject("Icon")->AddComponent<fw::ui::RectTransform>();
    // The left end of a 400-unit bar centred on 0; a quarter of the fill brings the icon to -200 +
    // 0.25 * 400 = -100.
    iconRect->SetLocalPosition({-200, 30});
    // Call AddBar() after Launch() and before the first frame, as the fill begins in that frame.
    splash->fill = barFill;
    splash->percent = percentText;
    splash->icon = iconRect;
    splash->loadingTime = loadingTime;
  }
  fw::ui::Image* barFill = nullptr;
  fw::ui::Text* percentText = nullptr;
  fw::ui::RectTransform* iconRect = nullptr;
  fs::path root, dataDir;
  std::shared_ptr<fw::testing::ScriptedAnalytics> analytics;
  LoadingSplash* splash = nullptr;
  fw::GameObject* panel = nullptr;
  fw::GameObject* privacy = nullptr;
};

}  // namespace

TEST_F(SplashTest, FirstAndSecondLaunch) {
  {
    // The inner scope closes this engine before the next one opens the same data folder.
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
  // Holds the events of both launches, so a count of 1 means the second launch did not log the
  // first opening again.
  auto both = analytics->events();
  EXPECT_EQ(std::count(both.begin(), both.end(), "first_open_lifetime"), 1) << "once per installation";
  EXPECT_EQ(std::count(both.begin(), both.end(), "s_2_loading_screen"), 1);
}

// The launch after one that died between a finish line and its payment pays the win at once,
// before the splash's wait, and only once.
TEST_F(SplashTest, AWinStillOwedIsPaidAtLaunch) {
  {
    // Written straight to the data folder and closed before any launch, as if left behind by an
    // earlier process.
    auto prefs = fw::PreferenceStore::Open(dataDir.string());
    WinLedger::RecordWin(*prefs, 2, 50);
  }
  for (int launch = 0; launch < 2; ++launch) {
    auto ctx = Launch();
    ctx->Frames(1);
    // Still 50 after the second launch; a repeated payment would make it 100.
    EXPECT_EQ(ctx->engine().prefs().GetInt(PrefKeys::Cash), 50);
    EXPECT_FALSE(ctx->engine().prefs().HasKey(PrefKeys::WinCoinsOwed));
  }
}

TEST_F(SplashTest, WaitFollowsTheGraphicsMemory) {
  // The values sit on both sides of each limit: up to 1024 MB waits 20 s, up to 3100 MB 15 s, and
  // anything above 10 s.
  struct Wait {
    int graphicsMB;
    float seconds;
  } waits[] = {{512, 20}, {1024, 20}, {1025, 15}, {3100, 15}, {3101, 10}};
  for (auto& w : waits) EXPECT_EQ(LoadingSplash::ActivationWaitSeconds(w.graphicsMB), w.seconds) << w.graphicsMB;
}

// The splash applies only a level the player asked for; the device classifier chooses otherwise.
TEST_F(SplashTest, SplashAppliesOnlyThePlayersLevel) {
  struct Case {
    int requested;
    // A request of -1 means none, so the level 1 set beforehand stays. Level 0 is a real request
    // and must be applied.
    int level;
  } cases[] = {{-1, 1}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    // The level is shared by all launches; without this the third case would start from the second
    // one's 2.
    fw::QualitySettings::SetQualityLevel(1);
    auto ctx = Launch(2048, 16000, "llvmpipe (LLVM 15.0.6, 256 bits)", c.requested);
    ctx->Frame();
    EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), c.level) << c.requested;
  }
}

TEST_F(SplashTest, GameSceneActivatesAfterTheWaitAndThePrivacyPanelHoldsIt) {
  {
    // 4096 MB is above the 3100 MB limit, which gives the shortest wait of 10 s.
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
  // 10 s of game time plus the 30 s spent behind the panel.
  EXPECT_NEAR(ctx->time().unscaledTime, 40.0, 0.1);
}

// The wait reads the classifier's own verdict: a listed GPU makes it longer, another does not.
TEST_F(SplashTest, BlacklistedDeviceWaitsFiveSecondsOfRealTimeMore) {
  struct Case {
    const char* gpu;
    double at;
  } cases[] = {{"Mali-G52 MC2", 15.0}, {"Adreno (TM) 740", 10.0}};
  for (const Case& c : cases) {
    auto ctx = Launch(4096, 8000, c.gpu);
    // Added before the first frame, so that the classifier can judge the GPU while the splash is
    // still waiting.
    fw::GameObject* go = ctx->world().CreateObject("Quality");
    go->AddComponent<BlacklistDeviceChecker>();
    go->AddComponent<QualityKiller>();
    // The memory gives 10 s and a listed GPU adds 5, hence 15. The time scale stays at 1 here, so
    // the extra real seconds show on the game clock too.
    double at = RunUntilActivated(*ctx);
    EXPECT_NEAR(at, c.at, 0.05) << c.gpu;
    // Clears the instance before the next case, which would otherwise start with this one's;
    // TearDown() runs only after the last.
    QualityKiller::instance.Reset();
  }
}

TEST_F(SplashTest, SessionEventNamesTheConnectivityAtLaunch) {
  struct Case {
    fw::NetworkReachability reachability;
    const char* logged;
    const char* notLogged;
  };
  const Case cases[] = {
      {fw::NetworkReachability::NotReachable, "Offline_Session", "Online_Session"},
      {fw::NetworkReachability::ReachableViaLocalAreaNetwork, "Online_Session", "Offline_Session"},
      {fw::NetworkReachability::ReachableViaCarrierDataNetwork, "Online_Session", "Offline_Session"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    // The analytics keeps the events of earlier cases, so only those logged after this point are
    // counted.
    const size_t before = analytics->events().size();
    auto ctx = Launch(2048, 4096, {}, -1, c.reachability);
    ctx->Frames(2);
    auto all = analytics->events();
    std::vector<std::string> events(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), c.logged), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), c.notLogged), 0);
  }
}

// The bar fills over loadingTime; whether the wait ends before the fill (10 s of 18) or after
// it (10 s of 8), the bar stands full when the game scene replaces the splash.
TEST_F(SplashTest, BarPercentAndIconFollowTheFillAndStandFullAtActivation) {
  struct Moment {
    double seconds;
    float amount;
    const char* text;
  };
  // Fractions of the 8 s fill, such as 2 / 8 = 0.25; the text pads to two digits, so an empty bar
  // reads 00%.
  const Moment moments[] = {{0.0, 0.0f, "00%"}, {2.0, 0.25f, "25%"}, {4.0, 0.5f, "50%"}, {6.0, 0.75f, "75%"}};
  for (float loadingTime : {8.0f, 18.0f}) {
    SCOPED_TRACE(loadingTime);
    auto ctx = Launch(4096);
    AddBar(*ctx, loadingTime);
    ctx->Frame();  // the splash's first frame starts the fill at 0
    // The first frame has already used 1/60 s of the clock, so each moment is shifted by that
    // much. The 1e-6 keeps rounding from running one frame too many.
    for (const Moment& m : moments) {
      // The moments fit only the 8 s fill. The 18 s run goes straight to the end, where the fill
      // alone would have reached about 10 / 18, or 56%.
      if (loadingTime != 8.0f) break;
      SCOPED_TRACE(m.seconds);
      while (ctx->time().time + 1e-6 < m.seconds + 1.0 / 60.0) ctx->Frame();
      // One frame moves an 8 s fill by 1/480, about 0.002, and the icon by about 0.8 units, so
      // both tolerances allow a frame's difference.
      EXPECT_NEAR(barFill->fillAmount, m.amount, 0.003f);
      EXPECT_EQ(percentText->text, m.text);
      EXPECT_NEAR(iconRect->localPosition().x, -200.0f + m.amount * 400.0f, 1.5f);
      EXPECT_NEAR(iconRect->localPosition().y, 30.0f, 1e-3f) << "the fill moves the icon along the bar only";
    }
    // Also catches the -1 of a scene that never came, before the final state is read.
    ASSERT_GT(RunUntilActivated(*ctx), 0);
    EXPECT_FLOAT_EQ(barFill->fillAmount, 1.0f);
    EXPECT_EQ(percentText->text, "100%");
    EXPECT_NEAR(iconRect->localPosition().x, 200.0f, 1e-3f);
  }
}
