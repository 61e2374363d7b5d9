// Advertising: the facade's decision for one placement request, a pool's round-robin choice,
// and one frame with a banner on screen.
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ad_decision_log.h"
#include "game/ads/ad_overlay.h"
#include "game/ads/ads_manager.h"
#include "game/ads/generic_interstitial.h"
#include "game/ads/primary/ad_manager.h"
#include "game/ads/primary/interstitiall_ad.h"
#include "game/platform/analytics_service.h"
#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/platform/platform_services.h"
#include "game/platform/remote_config_service.h"
#include "game/telemetry/firebase_manager.h"

namespace {

// Every request that takes a callback is answered inside the call itself, so nothing that starts
// up on analytics is left waiting for a thread or a timer. The event count is its only state.
class CountingAnalytics final : public AnalyticsService {
 public:
  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override { done(DependencyStatus::Available); }
  void SetAnalyticsCollectionEnabled(bool) override {}
  void LogEvent(std::string_view, std::vector<AnalyticsParameter>) override { ++events; }
  void GetAnalyticsInstanceId(std::function<void(bool, std::string)> done) override { done(true, "bench"); }
  int64_t events = 0;
};

// Fetch and activation succeed at once and the values stay fixed, so each run of the decision sees
// the same switches.
class FixedRemote final : public RemoteConfigService {
 public:
  void SetDefaults(std::map<std::string, RemoteDefault>, std::function<void()> done) override { done(); }
  void Fetch(double, std::function<void()> done) override { done(); }
  FetchStatus lastFetchStatus() const override { return FetchStatus::Success; }
  int64_t lastFetchTimeMs() const override { return 1; }
  void Activate(std::function<void(bool)> done) override { done(true); }
  // A key outside the table yields a default-constructed RemoteValue rather than an error; only
  // listed keys are reported with the Remote source.
  RemoteValue GetValue(std::string_view key) const override {
    auto it = values.find(std::string(key));
    return it == values.end() ? RemoteValue{} : RemoteValue{it->second, RemoteValue::Source::Remote};
  }
  std::map<std::string, std::string> values{{"AllAds", "true"},           {"LevelWinAd", "true"}, {"LevelWinAdExclude", "1, 2, 7, 12"},
                                            {"InterstitialTimer", "45"}, {"InterstitialTimerControl", "true"}};
};

// The win placement's whole decision with nothing loaded: switch, exclusion list, reward skip,
// spacing, master switch, readiness and availability of both networks, and its record.
void BM_AdsPlacementDecision(benchmark::State& state) {
  // Debug logging is off while timing, so log output is not measured. It is switched on again at
  // the end because the setting outlives this function.
  fw::Log::SetDebugEnabled(false);
  auto analytics = std::make_shared<CountingAnalytics>();
  // The fakes go in before any component exists, so whatever the components read from Platform()
  // as they start is already in place.
  Platform().analytics = analytics;
  Platform().remoteConfig = std::make_shared<FixedRemote>();
  {
    // The inner scope destroys the engine and its components before Platform() is emptied below,
    // so their teardown still finds the services.
    fw::Engine engine;
    engine.world().CreateObject("Firebase")->AddComponent<FirebaseManager>();
    engine.world().CreateObject("Ads")->AddComponent<AdsManager>();
    auto* gates = engine.world().CreateObject("Gates")->AddComponent<GenericInterstitial>();
    // Start-up work happens in these frames and stays out of the timed loop.
    engine.RunFrames(3);
    for (auto _ : state) {
      gates->LevelWin_Interstitial();
      benchmark::ClobberMemory();
    }
    // A running total, not a rate: it includes events logged during start-up as well as those of
    // all iterations.
    state.counters["analytics_events"] = static_cast<double>(analytics->events);
  }
  // The decision log is reached through a global accessor and outlives the engine, so its records
  // are dropped before another benchmark runs.
  AdDecisionLog::Get().Reset();
  Platform() = {};
  fw::Log::SetDebugEnabled(true);
}
BENCHMARK(BM_AdsPlacementDecision)->Unit(benchmark::kMicrosecond);

// The round-robin choice over eight units, three of them excluded from automatic loads.
void BM_AdsPoolRoundRobin(benchmark::State& state) {
  fw::Engine engine;
  auto* pool = engine.world().CreateObject("Pool")->AddComponent<InterstitiallAd>();
  for (int i = 0; i < 8; ++i) {
    PrimaryAdUnit u;
    u.AdUnitID = "ca-app-pub-1/" + std::to_string(i);
    // Picks i = 1, 4 and 7, which leaves 0, 2, 3, 5 and 6 open to automatic loads.
    u.ExcludeFromAutoplay = i % 3 == 1;
    pool->_adUnits.push_back(u);
  }
  for (auto _ : state) benchmark::DoNotOptimize(pool->AdIDIndex());
}
BENCHMARK(BM_AdsPoolRoundRobin)->Unit(benchmark::kMicrosecond);

// One headless frame of the overlay with an anchored banner on screen (arg 1) or none (arg 0):
// the overlay's frame work, the UI layout and the draw list.
void BM_AdsFrameWithBanner(benchmark::State& state) {
  fw::Engine engine;
  fw::AddUi(engine);
  DesktopPrimaryAdSdk::Options o;
  o.consentRequired = false;
  // Full fill and no errors keep the banner request from depending on chance. The options must be
  // complete here, since the SDK takes them in its constructor.
  for (auto& f : o.network.profile.formats) f.fillRate = 1;
  o.network.profile.errorRate = 0;
  auto sdk = std::make_shared<DesktopPrimaryAdSdk>(o);
  SimulatedAdNetwork::Register(sdk->network());
  Platform().primaryAds = sdk;
  engine.world().CreateObject("Ad Overlay")->AddComponent<AdOverlay>();
  auto view = sdk->CreateBannerView("ca-app-pub-1/5", BannerSize::AnchoredAdaptive, AdPosition::Bottom);
  // The view exists in both cases, so the two results differ by the loaded and shown banner, not
  // by the view's creation.
  if (state.range(0) == 1) {
    view->LoadAd({});
    for (int i = 0; i < 120; ++i) {
      engine.Frame();
      // The engine's frame comes first so that the SDK is ticked with the time that frame reached.
      sdk->Tick(engine.time().unscaledTime);
      sdk->network()->Flush();
    }
    view->Show();
  }
  engine.RunFrames(3);
  for (auto _ : state) engine.Frame();
  // The view goes before the network that serves it. The local pointer keeps the SDK alive until
  // the function ends, even after Platform() lets go of it.
  view->Destroy();
  sdk->network()->Shutdown();
  Platform() = {};
}
BENCHMARK(BM_AdsFrameWithBanner)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
