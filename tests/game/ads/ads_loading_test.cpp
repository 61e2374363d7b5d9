/*
 * Checks how AdsLoading answers a missing ad, online and offline. LoadingWorld loads a scene with
 * one ConnectionDetector and one AdsLoading that owns two hidden panels. The ad tests force
 * reachability through SystemInfo, call OnAdNotAvailable and read the result from the texts or the
 * panel in the world.
 */
#include <gtest/gtest.h>

#include "engine/device/device_setup.h"
#include "engine/device/system_info.h"
#include "engine/ui/text.h"
#include "game/ads/ads_loading.h"
#include "game/ads/connection_detector.h"
#include "support/test_context.h"

namespace {

struct LoadingWorld {
  LoadingWorld() {
    info = fw::AddDeviceSystems(ctx.engine(), std::nullopt).info;
    auto objects = ctx.Load(nlohmann::json::parse(R"({"objects": [
      {"name": "Connectivity", "components": [{"type": "ConnectionDetector", "probeUrl": "http://127.0.0.1:9/none"}]},
      {"name": "Overlay", "components": [{"type": "AdsLoading", "_noRewardedDuration": 2, "_noRewarded": "notice", "_noInternet": "offline"}],
       "children": [
        {"id": "notice", "name": "Notice", "active": false, "components": [{"type": "RectTransform"}],
         "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "No ad"}]}]},
        {"id": "offline", "name": "Offline", "active": false, "components": [{"type": "RectTransform"}]}]}
    ]})"));
    EXPECT_TRUE(objects);
    loading = ctx.world().FindObjectOfType<AdsLoading>();
  }
  // ConnectionDetector::Main is static and would outlive this world, so it is cleared before the
  // next test builds its own detector. This body runs before ctx is destroyed.
  ~LoadingWorld() { ConnectionDetector::Main.Reset(); }
  // Counts by exact text. The template in the scene says "No ad", so it does not count unless its
  // text is rewritten.
  int Copies() {
    int n = 0;
    for (auto* t : ctx.world().FindObjectsOfType<fw::ui::Text>())
      if (t->text == "Ads are loading..") ++n;
    return n;
  }
  fw::testing::TestContext ctx;
  fw::SystemInfo* info = nullptr;
  AdsLoading* loading = nullptr;
};

}  // namespace

TEST(AdsLoadingTest, OnlineEachMissShowsItsOwnLoadingNoticeForASecondAndAQuarter) {
  LoadingWorld w;
  w.info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaLocalAreaNetwork);
  w.loading->OnAdNotAvailable();
  w.loading->OnAdNotAvailable();
  w.ctx.Frame();
  EXPECT_EQ(w.Copies(), 2);
  // Just past the second and a quarter, yet short of the scene's _noRewardedDuration of 2, so
  // notices that lived for that duration would still be counted here.
  w.ctx.Seconds(1.4);
  EXPECT_EQ(w.Copies(), 0);
}

TEST(AdsLoadingTest, OfflineTheNoInternetPanelStaysUntilTheConnectionIsBack) {
  LoadingWorld w;
  w.info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  w.loading->OnAdNotAvailable();
  fw::GameObject* panel = w.loading->_noInternet.Get();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->activeSelf());
  w.ctx.Seconds(2);
  EXPECT_TRUE(panel->activeSelf());
  w.info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaCarrierDataNetwork);
  w.ctx.Frames(3);
  EXPECT_FALSE(panel->activeSelf());
}

TEST(AdsLoadingTest, SettingsScreensOpenOnlyOnAndroid) {
  LoadingWorld w;
  w.loading->OpenWifiSettingsScreen(true);
  EXPECT_TRUE(w.ctx.log().Contains("Wi-Fi settings can only be opened on Android devices."));
}
