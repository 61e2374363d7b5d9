#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/button.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/debug/log_console.h"
#include "game/ads/ad_decision_log.h"
#include "game/ads/ad_overlay.h"
#include "game/ads/ads_console_view.h"
#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/platform/platform_services.h"
#include "support/test_context.h"

namespace {

struct OverlayWorld {
  explicit OverlayWorld(double showFailureRate = 0, AdViewerScript viewer = AdViewerScript::Player) {
    fw::AudioSettings audio;
    audio.nullDevice = true;
    fw::AddAudio(ctx.engine(), audio);
    DesktopPrimaryAdSdk::Options o;
    o.network.profile = AdNetworkProfile::Healthy();
    for (auto& f : o.network.profile.formats) {
      f.fillRate = 1;
      f.latencyMin = f.latencyMax = 0.1;
      f.watchSeconds = 3;
    }
    o.network.profile.errorRate = 0;
    o.network.profile.showFailureRate = showFailureRate;
    o.network.viewer = viewer;
    o.consentRequired = false;
    sdk = std::make_shared<DesktopPrimaryAdSdk>(o);
    SimulatedAdNetwork::Register(sdk->network());
    sdk->SetRaiseAdEventsOnMainThread(true);
    Platform().primaryAds = sdk;
    overlay = ctx.Spawn("Ad Overlay")->AddComponent<AdOverlay>();
  }
  ~OverlayWorld() {
    sdk->network()->Shutdown();
    Platform() = {};
  }
  // Runs frames with the network ticked on the game's real clock.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ctx.Frame();
      sdk->Tick(ctx.engine().time().unscaledTime);
      sdk->network()->Flush();
    }
  }
  std::shared_ptr<PrimaryFullScreenAd> Load(AdFormat f) {
    std::shared_ptr<PrimaryFullScreenAd> ad;
    sdk->LoadFullScreen(f, "ca-app-pub-1/9", {}, [&](std::shared_ptr<PrimaryFullScreenAd> a, std::optional<AdError>) { ad = a; });
    Frames(20);
    return ad;
  }
  fw::testing::TestContext ctx;
  std::shared_ptr<DesktopPrimaryAdSdk> sdk;
  AdOverlay* overlay = nullptr;
};

// A scene's menu that opens at full speed, as the game scene's does.
class FullSpeedMenu : public fw::Component {
  FW_COMPONENT(FullSpeedMenu)
 public:
  void Start() override { engine().time().timeScale = 1.0f; }
};
FW_REGISTER_COMPONENT(FullSpeedMenu)

}  // namespace

TEST(AdOverlayTest, ASceneLoadedBehindAFullScreenAdWaitsForItAndThenRunsAtItsOwnSpeed) {
  OverlayWorld w;
  w.ctx.engine().time().timeScale = 0.5f;
  auto ad = w.Load(AdFormat::Interstitial);
  ASSERT_TRUE(ad);
  ad->Show();
  w.Frames(2);
  ASSERT_TRUE(w.overlay->fullScreenVisible());
  double gameTime = w.ctx.engine().time().time;
  ASSERT_TRUE(w.ctx.Load(nlohmann::json{{"objects", nlohmann::json::array({{{"name", "Menu"}, {"components", nlohmann::json::array({{{"type", "FullSpeedMenu"}}})}}})}}));
  w.Frames(60);
  EXPECT_TRUE(w.overlay->fullScreenVisible());
  EXPECT_EQ(w.ctx.engine().time().timeScale, 0.0f);
  EXPECT_EQ(w.ctx.engine().time().time, gameTime) << "the game ran behind the ad";
  EXPECT_TRUE(fw::AudioListener::pause());
  w.Frames(200);
  ASSERT_NE(w.overlay->closeButton(), nullptr);
  w.overlay->closeButton()->Press();
  w.Frames(3);
  EXPECT_FALSE(w.overlay->fullScreenVisible());
  EXPECT_EQ(w.ctx.engine().time().timeScale, 1.0f);  // what the new scene asked for
  EXPECT_GT(w.ctx.engine().time().time, gameTime);
}

TEST(AdOverlayTest, AFullScreenAdCoversTheGameAndGivesBackTimeAndSoundAsTheyWere) {
  OverlayWorld w;
  w.ctx.engine().time().timeScale = 0.5f;
  auto ad = w.Load(AdFormat::Interstitial);
  ASSERT_TRUE(ad);
  ad->Show();
  w.Frames(2);
  EXPECT_TRUE(w.overlay->fullScreenVisible());
  EXPECT_EQ(w.ctx.engine().time().timeScale, 0.0f);
  EXPECT_TRUE(fw::AudioListener::pause());
  // An interstitial can be closed only once its countdown has run.
  ASSERT_NE(w.overlay->closeButton(), nullptr);
  EXPECT_FALSE(w.overlay->closeButton()->interactable);
  EXPECT_EQ(w.overlay->countdownText(), "Close in 3 s");
  w.Frames(200);
  ASSERT_NE(w.overlay->closeButton(), nullptr);
  EXPECT_TRUE(w.overlay->closeButton()->interactable);
  w.overlay->closeButton()->Press();
  w.Frames(3);
  EXPECT_FALSE(w.overlay->fullScreenVisible());
  EXPECT_EQ(w.ctx.engine().time().timeScale, 0.5f);
  EXPECT_FALSE(fw::AudioListener::pause());
}

TEST(AdOverlayTest, AShowThatFailsLeavesTimeAndSoundAlone) {
  OverlayWorld w(1.0);
  fw::AudioListener::SetPause(true);  // the game had its own reason to be silent
  auto ad = w.Load(AdFormat::Rewarded);
  ASSERT_TRUE(ad);
  bool failed = false;
  PrimaryFullScreenEvents e;
  e.failedToShow = [&](AdError) { failed = true; };
  ad->SetEvents(e);
  ad->Show([](AdReward) { ADD_FAILURE() << "no reward from a failed show"; });
  w.Frames(20);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(w.overlay->fullScreenVisible());
  EXPECT_EQ(w.ctx.engine().time().timeScale, 1.0f);
  EXPECT_TRUE(fw::AudioListener::pause());
  fw::AudioListener::SetPause(false);
}

TEST(AdOverlayTest, ARewardedAdClosedEarlyGrantsNothingAndOneWatchedToTheEndGrantsOnce) {
  for (bool watch : {false, true}) {
    SCOPED_TRACE(watch);
    OverlayWorld w;
    auto ad = w.Load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    int rewards = 0;
    ad->Show([&](AdReward) { ++rewards; });
    w.Frames(watch ? 200 : 30);
    EXPECT_EQ(w.overlay->countdownText(), watch ? "Reward earned!" : "Reward in 3 s");
    ASSERT_NE(w.overlay->closeButton(), nullptr);
    w.overlay->closeButton()->Press();
    w.Frames(5);
    EXPECT_EQ(rewards, watch ? 1 : 0);
    EXPECT_FALSE(w.overlay->fullScreenVisible());
  }
}

TEST(AdOverlayTest, BannersAreDrawnOnlyWhileLoadedAndShown) {
  OverlayWorld w;
  auto view = w.sdk->CreateBannerView("ca-app-pub-1/5", BannerSize::AnchoredAdaptive, AdPosition::Bottom);
  view->LoadAd({});
  w.Frames(20);
  EXPECT_EQ(w.overlay->slotsVisible(), 0);
  view->Show();
  w.Frames(2);
  EXPECT_EQ(w.overlay->slotsVisible(), 1);
  view->Hide();
  w.Frames(2);
  EXPECT_EQ(w.overlay->slotsVisible(), 0);
}

TEST(AdOverlayTest, TheConsentDialogAnswersTheForm) {
  OverlayWorld w;
  bool dismissed = false;
  w.sdk->ShowPrivacyOptionsForm([&](std::optional<AdError> e) { dismissed = !e; });
  w.Frames(2);
  EXPECT_TRUE(w.overlay->consentVisible());
  w.overlay->consentButton(true)->Press();
  w.Frames(3);
  EXPECT_TRUE(dismissed);
  EXPECT_FALSE(w.overlay->consentVisible());
  EXPECT_EQ(w.sdk->storedChoice(), "granted");
}

TEST(AdOverlayTest, EveryLogConsoleGetsTheAdsViewListingTheDecisions) {
  OverlayWorld w;
  AdDecisionLog::Get().Reset();
  auto* console = w.ctx.Spawn("Console")->AddComponent<fw::LogConsole>();
  w.Frames(2);
  auto* view = console->gameObject()->GetComponent<AdsConsoleView>();
  ASSERT_NE(view, nullptr);
  {
    AdDecisionScope d("LevelWin_Interstitial");
    d.Gate("remote switch LevelWinAd", "false", false);
    d.Finish("not shown", "the remote switch LevelWinAd is off");
  }
  {
    AdDecisionScope d("rewarded");
    d.Gate("remote AllAds", "true", true);
    d.Network("ADMOB");
    d.Finish("closed", "shown on ADMOB and closed");
  }
  auto rows = view->Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("rewarded"), std::string::npos);  // newest first
  EXPECT_NE(rows[1].find("STOP remote switch LevelWinAd = false"), std::string::npos);
  view->onlyNotShown = true;
  EXPECT_EQ(view->Rows().size(), 1u);
  view->onlyNotShown = false;
  view->filter = "levelwin";
  EXPECT_EQ(view->Rows().size(), 1u);
  AdDecisionLog::Get().Reset();
}
