/*
 * Builds the ad setup the tests share and brings it to the point where ads can be requested. The
 * AdsWorld constructor puts scripted services into the global Platform(), adds the engine systems,
 * turns WorldOptions into a JSON scene, loads it and steps frames until configuration,
 * connectivity and the ad managers are ready. Tests then call the managers through the accessors,
 * play the networks through primary and secondary, and read analytics with TakeEvents. Platform(),
 * the decision log and the memory override are shared by the whole process, so keep only one
 * AdsWorld alive at a time.
 */
#pragma once
// A headless world with the persistent ad services of the boot scene, scripted ad SDKs, a
// scripted analytics service and remote configuration, and a loopback connectivity probe.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/device/device_setup.h"
#include "engine/device/system_info.h"
#include "engine/net/web_request_system.h"
#include "game/ads/ad_decision_log.h"
#include "game/ads/ads_device.h"
#include "game/ads/ads_manager.h"
#include "game/ads/connection_detector.h"
#include "game/ads/generic_interstitial.h"
#include "game/ads/primary/ad_manager.h"
#include "game/ads/secondary/applovin_manager.h"
#include "game/platform/platform_services.h"
#include "game/race/game_manager.h"
#include "game/telemetry/firebase_manager.h"
#include "scripted_ad_sdks.h"
#include "support/http_test_server.h"
#include "support/scripted_services.h"
#include "support/test_context.h"

namespace adtest {

// The defaults give an online device with enough memory for both networks, ADMOB as main and
// APPLOVIN as fallback for each of the three formats.
struct WorldOptions {
  std::map<std::string, std::string> remote;  ///< fetched remote values over the shipped defaults
  // Below 1100 the constructor does not wait for ApplovinManager. With 1050, for example, it waits
  // for AdManager alone, whose _minimumRamRequired in the scene is 1024.
  int memoryMB = 8192;
  bool online = true;
  // When false, the constructor returns right after loading the scene and steps no frames itself,
  // so the test decides how the start proceeds.
  bool waitForStart = true;
  // When false, the start-up wait asks only that FirebaseManager exists, not that its data has
  // loaded.
  bool fetchSucceeds = true;
  nlohmann::json primaryInit = nlohmann::json::object();  ///< extra fields of AdMobInitialization
  std::string interstitialMain = "ADMOB", interstitialFallback = "APPLOVIN";
  std::string rewardedMain = "ADMOB", rewardedFallback = "APPLOVIN";
  std::string appOpenMain = "ADMOB", appOpenFallback = "APPLOVIN";
  // Has the shape that Units builds, but is open to entries with more fields than AdUnitID.
  nlohmann::json primaryInterstitialUnits = nlohmann::json::array({{{"AdUnitID", "ca-app-pub-1/101"}}});
  /// A real primary SDK in place of the scripted one (the scripted one is then left unused).
  std::shared_ptr<PrimaryAdSdk> primarySdk = nullptr;
  /// Runs on the engine before the scene loads (e.g. a system that ticks a simulated network).
  std::function<void(fw::Engine&)> setUp = nullptr;
};

// Keeps the given order: Units({"a", "b"}) gives [{"AdUnitID": "a"}, {"AdUnitID": "b"}]. Starting
// from an explicit array makes an empty list come out as [] and not as null.
inline nlohmann::json Units(std::initializer_list<const char*> ids) {
  nlohmann::json a = nlohmann::json::array();
  for (const char* id : ids) a.push_back({{"AdUnitID", id}});
  return a;
}

class AdsWorld {
 public:
  // The order matters. The memory override, the services and the probe route are set before the
  // scene loads, so components find them from their first moment. SetOnline needs info, so it
  // follows AddDeviceSystems, and setUp comes after the systems exist but before any component
  // does.
  explicit AdsWorld(WorldOptions o = {}) : options(std::move(o)) {
    AdDecisionLog::Get().Reset();
    AdsDevice::SetSystemMemoryOverride(options.memoryMB);
    analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
    analytics->inlineCallbacks = true;
    remote = std::make_shared<fw::testing::ScriptedRemoteConfig>();
    remote->remoteValues = options.remote;
    remote->fetchSucceeds = options.fetchSucceeds;
    primary = std::make_shared<ScriptedPrimarySdk>();
    secondary = std::make_shared<ScriptedSecondarySdk>();
    Platform().analytics = analytics;
    Platform().remoteConfig = remote;
    // The cast gives both branches of the conditional the same pointer type. The member primary is
    // created in either case, so tests can always dereference it.
    Platform().primaryAds = options.primarySdk ? options.primarySdk : std::shared_ptr<PrimaryAdSdk>(primary);
    Platform().secondaryAds = secondary;
    server.Route("/probe", fw::testing::HttpTestResponse::Status(204));
    fw::AddWebRequests(ctx.engine());
    info = fw::AddDeviceSystems(ctx.engine(), std::nullopt).info;
    SetOnline(options.online);
    if (options.setUp) options.setUp(ctx.engine());
    auto loaded = ctx.Load(Scene());
    // Throwing keeps the test body from running with accessors that have no manager behind them.
    if (!loaded) throw std::runtime_error(loaded.error());
    if (options.waitForStart) {
      FramesUntil([&] { return FirebaseManager::Main.IsValid() && (FirebaseManager::Main->dataLoaded() || !options.fetchSucceeds); });
      // Without reachability the detector does not become available, so an offline world skips
      // these waits instead of running into their limits.
      if (options.online) {
        FramesUntil([&] { return ConnectionDetector::Main->Available(); });
        FramesUntil([&] { return AdManager::Main->_initialized && (options.memoryMB < 1100 || ApplovinManager::Main->_initialized); }, 600);
      }
    }
  }
  // This body runs before the members are destroyed, so the scene in ctx is torn down after
  // Platform() has been emptied.
  ~AdsWorld() {
    AdsDevice::SetSystemMemoryOverride(std::nullopt);
    Platform() = {};
    AdDecisionLog::Get().Reset();
  }

  // The type strings select the components, so their spelling must stay as it is. InterstitiallAd,
  // RewardeddAd and BannerAd sit under AdManager, while InterstitialAd, RewardedAd and BannerrAd
  // sit under ApplovinManager; "correcting" one would name the other network's component. The
  // probe delay of 30 game seconds keeps repeat probes out of short tests.
  nlohmann::json Scene() const {
    using nlohmann::json;
    json init = {{"type", "AdMobInitialization"}};
    // Copied after the type is set, so an extra field with the same key replaces the value already
    // there.
    for (auto& [k, v] : options.primaryInit.items()) init[k] = v;
    return json{{"objects",
                 json::array({
                     {{"name", "Firebase"}, {"components", json::array({{{"type", "FirebaseManager"}}})}},
                     {{"name", "Connectivity"},
                      {"components", json::array({{{"type", "ConnectionDetector"}, {"_networkCheckDelay", 30}, {"probeUrl", server.Url("/probe")}}})}},
                     {{"name", "AdMob"},
                      {"components", json::array({{{"type", "AdManager"}, {"_minimumRamRequired", 1024}, {"_loadRequestsDelay", 1}}})},
                      {"children",
                       json::array({
                           {{"name", "Init"}, {"components", json::array({init})}},
                           {{"name", "Interstitial"},
                            {"components", json::array({{{"type", "InterstitiallAd"}, {"_interstitialAdUnits", options.primaryInterstitialUnits}}})}},
                           {{"name", "Rewarded"}, {"components", json::array({{{"type", "RewardeddAd"}, {"_rewardedAdUnits", Units({"ca-app-pub-1/201"})}}})}},
                           {{"name", "RewardedInterstitial"},
                            {"components", json::array({{{"type", "InterstitialRewardedAd"}, {"_rewardedInterstitialAdUnits", Units({"ca-app-pub-1/301"})}}})}},
                           {{"name", "AppOpen"},
                            {"components", json::array({{{"type", "AppOpenedAd"}, {"_appOpenAdUnits", Units({"ca-app-pub-1/401", "ca-app-pub-1/402", "ca-app-pub-1/403"})}}})}},
                           {{"name", "Banner"},
                            {"components", json::array({{{"type", "BannerAd"}, {"_bannerAdUnits", json::array({{{"AdUnitID", "ca-app-pub-1/501"}, {"_adPosition", "Bottom"}}})}}})}},
                           {{"name", "Native"},
                            {"components", json::array({{{"type", "NativeAd"},
                                                         {"_nativeAdUnits", Units({"ca-app-pub-1/601"})},
                                                         {"_nativeAdTemplates", json::array({{{"Position", "Bottom"}, {"CustomSize", {320, 50}}},
                                                                                             {{"Position", "Top"}, {"_size", 1}, {"CustomPosition", {10, 20}}}})}}})}},
                       })}},
                     {{"name", "AppLovin"},
                      {"components", json::array({{{"type", "ApplovinManager"}, {"_delayBetweenLoadRequests", 1}}})},
                      {"children",
                       json::array({
                           {{"name", "Init"}, {"components", json::array({{{"type", "AppLovinInitialization"}}})}},
                           {{"name", "Interstitial"}, {"components", json::array({{{"type", "InterstitialAd"}, {"_interstitialAdUnits", Units({"aaaaaaaaaaaaaaa1", "aaaaaaaaaaaaaaa2"})}}})}},
                           {{"name", "Rewarded"}, {"components", json::array({{{"type", "RewardedAd"}, {"_rewardedAdUnits", Units({"bbbbbbbbbbbbbbb1"})}}})}},
                           {{"name", "AppOpen"}, {"components", json::array({{{"type", "AppOpenAd"}, {"_appOpenAdUnits", Units({"ccccccccccccccc1"})}}})}},
                           {{"name", "Banner"}, {"components", json::array({{{"type", "BannerrAd"}, {"_bannerAdUnits", Units({"ddddddddddddddd1"})}}})}},
                           {{"name", "MRec"}, {"components", json::array({{{"type", "MRecBannerAd"}, {"_bannerAdUnits", Units({"eeeeeeeeeeeeeee1"})}}})}},
                       })}},
                     {{"name", "Ads"},
                      {"components",
                       json::array({{{"type", "AdsManager"},
                                     {"Appopen_Type", {{"Main_Ad", options.appOpenMain}, {"Fallback_Ad", options.appOpenFallback}}},
                                     {"Interstitial_Type", {{"Main_Ad", options.interstitialMain}, {"Fallback_Ad", options.interstitialFallback}}},
                                     {"RVD_Type", {{"Main_Ad", options.rewardedMain}, {"Fallback_Ad", options.rewardedFallback}}}},
                                    {{"type", "GenericInterstitial"}}})}},
                 })}};
  }

  // Changes only the reported reachability and steps no frame. After going back online the
  // detector still needs an answer from /probe, so step frames until it is available.
  void SetOnline(bool online) {
    info->SetReachabilityOverride(online ? fw::NetworkReachability::ReachableViaLocalAreaNetwork : fw::NetworkReachability::NotReachable);
  }
  // Tests the condition before each frame, so one that already holds costs no frame, and once more
  // after the last. The sleep gives loopback answers real time to arrive: 3000 rounds of 300
  // microseconds wait at least 0.9 seconds. A sleepMicros of 0 runs at full speed. Returns false
  // when the limit runs out.
  template <class F>
  bool FramesUntil(F cond, int max = 3000, int sleepMicros = 300) {
    for (int i = 0; i < max; ++i) {
      if (cond()) return true;
      ctx.Frame();
      if (sleepMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(sleepMicros));
    }
    return cond();
  }
  /// Analytics events sent since the last call (plain names, without "_on"/"_off" twins).
  std::vector<std::string> TakeEvents() {
    auto all = analytics->events();
    std::vector<std::string> out;
    for (size_t i = m_seen; i < all.size(); ++i) {
      const std::string& e = all[i];
      // The length checks come first because subtracting from a shorter name's unsigned size would
      // wrap around. "main_interstitial_on" is dropped and "main_interstitial" kept; a plain name
      // that happens to end in "_on" or "_off" would be dropped too.
      bool twin = (e.size() > 3 && e.compare(e.size() - 3, 3, "_on") == 0) || (e.size() > 4 && e.compare(e.size() - 4, 4, "_off") == 0);
      if (!twin) out.push_back(e);
    }
    // Skipped twins count as seen as well, because m_seen indexes the unfiltered list.
    m_seen = all.size();
    return out;
  }
  // This and the next three accessors dereference a static handle, so the scene must be loaded and
  // the manager still alive.
  AdsManager& ads() { return *AdsManager::Instance.Get(); }
  AdManager& admob() { return *AdManager::Main.Get(); }
  ApplovinManager& applovin() { return *ApplovinManager::Main.Get(); }
  GenericInterstitial& gates() { return *GenericInterstitial::instance.Get(); }

  WorldOptions options;
  // Declared before ctx and so destroyed after it, which keeps the probe's server up while the
  // engine shuts down.
  fw::testing::HttpTestServer server;
  fw::testing::TestContext ctx;
  fw::SystemInfo* info = nullptr;
  std::shared_ptr<fw::testing::ScriptedAnalytics> analytics;
  std::shared_ptr<fw::testing::ScriptedRemoteConfig> remote;
  // Shared with Platform(), so what a test plays on this object reaches the managers, unless
  // options.primarySdk has taken its place.
  std::shared_ptr<ScriptedPrimarySdk> primary;
  std::shared_ptr<ScriptedSecondarySdk> secondary;

 private:
  size_t m_seen = 0;
};

}  // namespace adtest
