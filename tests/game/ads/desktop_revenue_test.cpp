// Revenue of the primary network's full-screen formats through the desktop SDK, which, like a
// real one, takes its list of paid-value followers at the moment it raises a value.
#include <gtest/gtest.h>

#include <filesystem>

#include "ads_test_world.h"
#include "engine/core/engine_system.h"
#include "game/ads/primary/app_opened_ad.h"
#include "game/platform/attribution_service.h"
#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/platform/desktop_second_analytics_service.h"
#include "game/telemetry/game_analytics_manager.h"
#include "support/temp_cleanup.h"

namespace {

// Hands the engine's unscaled time to the SDK at the start of each frame, so the simulated network
// moves on as the test runs frames. It shares ownership of the SDK but keeps a plain reference to
// the engine, which must outlive it.
class TickNetwork final : public fw::EngineSystem {
 public:
  TickNetwork(fw::Engine& engine, std::shared_ptr<DesktopPrimaryAdSdk> sdk) : m_engine(engine), m_sdk(std::move(sdk)) {}
  const char* name() const override { return "TestAdNetwork"; }
  void BeginFrame() override { m_sdk->Tick(m_engine.time().unscaledTime); }

 private:
  fw::Engine& m_engine;
  std::shared_ptr<DesktopPrimaryAdSdk> m_sdk;
};

class CountingAttribution : public AttributionService {
 public:
  void PreInit(const std::string&) override {}
  void Init(const std::string&, AttributionConfig) override {}
  // A unit seen for the first time starts from 0, so a second report of the same impression gives
  // 2 and breaks the exact comparison at the end of the test.
  void TrackAdImpression(const AttributionImpression& i) override { ++byUnit[i.adId]; }
  std::map<std::string, int> byUnit;
};

}  // namespace

TEST(DesktopRevenueTest, EveryPaidPrimaryFullScreenImpressionReachesTheSecondAnalyticsLog) {
  // The store stays open until the test's last line; its folder goes after that.
  std::string path = (fw::testing::TestScratchDir() / "second_analytics.db").string();
  DesktopPrimaryAdSdk::Options o;
  o.network.name = "primary";
  o.network.profile = AdNetworkProfile::Healthy();
  // Certain fill and equal latency bounds take chance out of the loads, and the one-second watch
  // fits well inside the 3 * 60 frames run after each show.
  for (auto& f : o.network.profile.formats) {
    f.fillRate = 1;
    f.latencyMin = f.latencyMax = 0.1;
    f.watchSeconds = 1;
  }
  o.network.profile.errorRate = 0;
  o.network.profile.showFailureRate = 0;
  o.network.viewer = AdViewerScript::Watch;
  o.network.answerInTick = true;
  o.consentRequired = false;
  auto sdk = std::make_shared<DesktopPrimaryAdSdk>(o);
  auto attribution = std::make_shared<CountingAttribution>();
  DesktopRecordLog::Options lo;
  lo.databasePath = path;
  auto second = std::make_shared<DesktopSecondAnalyticsService>(lo);
  adtest::WorldOptions wo;
  wo.primarySdk = sdk;
  wo.setUp = [sdk](fw::Engine& e) { e.AddSystem(std::make_unique<TickNetwork>(e, sdk)); };
  {
    // The world lives only in this block, so it is torn down before the network is shut down and
    // the log is read.
    adtest::AdsWorld w(wo);
    Platform().attribution = attribution;
    Platform().secondAnalytics = second;
    w.ctx.Spawn("Revenue")->AddComponent<GameAnalyticsManager>();
    w.ctx.Frame();
    // ASSERT_TRUE returns from the lambda alone: a format that never loads skips its own show, and
    // the test goes on to the next one.
    auto showAndWatch = [&](const char* what, auto loaded, auto show) {
      SCOPED_TRACE(what);
      ASSERT_TRUE(w.FramesUntil(loaded, 600, 0)) << "nothing loaded";
      show();
      w.ctx.Frames(3 * 60);
    };
    w.admob().LoadInterstitialAd(-1);
    showAndWatch("interstitial", [&] { return w.admob().IsInterstitialAvailable(-1); }, [&] { w.admob().DisplayInterstitialAd(-1, false); });
    w.admob().LoadRewardedAd(-1);
    showAndWatch("rewarded", [&] { return w.admob().IsRewardedAvailable(-1); }, [&] { w.admob().DisplayRewardedAd(-1, false); });
    AppOpenedAd* appOpen = w.admob()._appOpenedAd.Get();
    appOpen->LoadAppOpenAd(0, false);
    showAndWatch("app-open", [&] { return appOpen->IsAdAvailable(0); }, [&] { appOpen->ShowAppOpenAd(0); });
    second->Flush();
    // The instance is static and would otherwise outlast the world it was spawned in.
    GameAnalyticsManager::instance.Reset();
  }
  sdk->network()->Shutdown();
  EXPECT_EQ(attribution->byUnit, (std::map<std::string, int>{{"ca-app-pub-1/101", 1}, {"ca-app-pub-1/201", 1}, {"ca-app-pub-1/401", 1}}));
  std::map<std::string, int> followed;
  auto rows = DesktopRecordLog::ReadRecent(path, 100);
  ASSERT_TRUE(rows);
  for (const auto& r : rows.value()) {
    auto j = nlohmann::json::parse(r.body);
    // A missing field becomes an empty string, so a row without ad_format is counted under a key
    // that matches none of the expected ones and fails the comparison.
    ++followed[j.value("ad_format", "") + " " + j.value("ad_unit", "")];
  }
  EXPECT_EQ(followed, (std::map<std::string, int>{{"APP_OPEN_AD ca-app-pub-1/401", 1}, {"INTERSTITIAL ca-app-pub-1/101", 1}, {"REWARDED ca-app-pub-1/201", 1}}));
}
