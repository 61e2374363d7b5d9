#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "engine/core/engine_system.h"
#include "engine/prefs/preference_store.h"
#include "game/frontend/rewarded_ads.h"
#include "game/frontend/shop_manager.h"
#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/race/pref_keys.h"

namespace {

// Ticks the simulated network on the game's clock, as the game's ad services do.
class TickNetwork final : public fw::EngineSystem {
 public:
  TickNetwork(fw::Engine& engine, std::shared_ptr<DesktopPrimaryAdSdk> sdk) : m_engine(engine), m_sdk(std::move(sdk)) {}
  const char* name() const override { return "TestAdNetwork"; }
  void BeginFrame() override {
    m_sdk->Tick(m_engine.time().unscaledTime);
    m_sdk->network()->Flush();
  }

 private:
  fw::Engine& m_engine;
  std::shared_ptr<DesktopPrimaryAdSdk> m_sdk;
};

std::shared_ptr<DesktopPrimaryAdSdk> HealthyNetwork(AdViewerScript viewer) {
  DesktopPrimaryAdSdk::Options o;
  o.network.name = "primary";
  o.network.profile = AdNetworkProfile::Healthy();
  for (auto& f : o.network.profile.formats) {
    f.fillRate = 1;
    f.latencyMin = f.latencyMax = 0.05;
    f.watchSeconds = 1;
  }
  o.network.profile.errorRate = 0;
  o.network.profile.showFailureRate = 0;
  o.network.viewer = viewer;
  o.consentRequired = false;
  auto sdk = std::make_shared<DesktopPrimaryAdSdk>(o);
  sdk->SetRaiseAdEventsOnMainThread(true);
  return sdk;
}

}  // namespace

// Double coins with no scripted facade in between: the game's AdsManager shows the ad of the
// simulated network, and only the reward it reports pays, once per ad watched.
TEST(DoubleCoinsRewardedTest, TheRealFacadePaysOncePerRewardAndNothingForAnAdClosedEarly) {
  struct Case {
    const char* name;
    AdViewerScript viewer;
    int presses;
    int paidPerPress;
  };
  const Case cases[] = {
      {"watched to the end, twice", AdViewerScript::Watch, 2, 50},
      {"closed before the reward", AdViewerScript::CloseEarly, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RewardedAds::Set(nullptr);
    auto sdk = HealthyNetwork(c.viewer);
    adtest::WorldOptions o;
    o.primarySdk = sdk;
    o.setUp = [sdk](fw::Engine& e) { e.AddSystem(std::make_unique<TickNetwork>(e, sdk)); };
    {
      adtest::AdsWorld w(o);
      auto* shop = w.ctx.SpawnWith<ShopManager>("Shop");
      shop->wincCoins = 50;
      auto& prefs = w.ctx.engine().prefs();
      (void)prefs.SetInt(PrefKeys::Cash, 100);
      w.admob().LoadRewardedAd(-1);
      for (int i = 0; i < c.presses; ++i) {
        ASSERT_TRUE(w.FramesUntil([&] { return w.ads().Check_Rewarded_Available(); }, 600, 0)) << "no rewarded ad loaded";
        int before = prefs.GetInt(PrefKeys::Cash, 0);
        shop->DoubleCoins();
        // Long enough for the ad to play, close and the next one to load.
        w.ctx.Frames(4 * 60);
        EXPECT_EQ(prefs.GetInt(PrefKeys::Cash, 0) - before, c.paidPerPress) << "press " << i;
      }
      EXPECT_EQ(GameManager::rewardedWatched, c.paidPerPress > 0);
    }
    sdk->network()->Shutdown();
  }
}
