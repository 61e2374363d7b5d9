/*
 * Stores INT_MAX as the session number, then runs a splash object for three frames in a test
 * context that uses the same data directory. The stored number must stay INT_MAX, a log line must
 * report the limit, and an analytics event must carry the number in its name. The scripted
 * services go into the global Platform() before the context is built and are cleared after it is
 * gone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "engine/device/device_setup.h"
#include "engine/prefs/preference_store.h"
#include "game/frontend/loading_splash.h"
#include "game/performance/quality_killer.h"
#include "game/platform/platform_services.h"
#include "game/race/pref_keys.h"
#include "game/telemetry/firebase_manager.h"
#include "support/scripted_services.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace fs = std::filesystem;

// The launch counter stops at its largest value instead of wrapping to a negative session.
TEST(SessionCounter, SaturatesAtTheLargestValue) {
  fs::path root = fw::testing::TestScratchDir();
  fs::create_directories(root / "Scenes");
  std::ofstream(root / "Scenes/Game.json") << R"({"objects": []})";
  fs::path data = root / "data";
  ASSERT_TRUE(fw::PreferenceStore::Open(data.string())->SetInt(PrefKeys::Session, INT_MAX).ok());
  auto analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
  analytics->inlineCallbacks = true;
  Platform().analytics = analytics;
  Platform().remoteConfig = std::make_shared<fw::testing::ScriptedRemoteConfig>();
  {
    auto s = fw::testing::TestContext::Defaults();
    s.assetsDir = root.string();
    s.dataDir = data.string();
    s.buildScenes = {"Scenes/Boot", "Scenes/Game"};
    fw::testing::TestContext ctx(s);
    fw::AddDeviceSystems(ctx.engine(), fw::DeviceProfile{});
    ctx.world().CreateObject("Firebase")->AddComponent<FirebaseManager>()->defaultsAsset.clear();
    fw::GameObject* go = ctx.world().CreateObject("Splash");
    go->SetActive(false);
    go->AddComponent<LoadingSplash>()->ClassicMode = "Game";
    go->SetActive(true);
    ctx.Frames(3);
    EXPECT_EQ(ctx.engine().prefs().GetInt(PrefKeys::Session), INT_MAX);
    EXPECT_TRUE(ctx.log().Contains("\"Session\" is at its largest value 2147483647"));
  }
  // The test shares ownership of the scripted analytics, so the events can still be read after the
  // context's scope has ended.
  auto events = analytics->events();
  EXPECT_NE(std::find(events.begin(), events.end(), "s_2147483647_loading_screen"), events.end());
  // These globals outlive the test, so they are cleared for the next one in the same process.
  Platform() = {};
  QualityKiller::instance.Reset();
}
