/*
 * Builds the simulated ad networks and the logs that record their results, drives the networks
 * while the game runs and closes everything down at the end. SetUpAdServices merges command line,
 * settings file and built-in values, hands the services to Platform() and adds an engine system
 * that ticks both networks each frame. The file-level variables carry the services and the stall
 * flag from set-up and the frame system to ShutDownAdServices, which must run while the services
 * still exist if their logs are to be flushed. PrintAdDecisions needs none of this: it reads the
 * decision database straight from a state folder.
 */
#include "game/platform/ad_services_setup.h"

#include <ctime>
#include <limits>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/engine_system.h"
#include "engine/core/log.h"
#include "game/ads/ad_decision_log.h"
#include "game/platform/desktop_attribution_service.h"
#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/platform/desktop_second_analytics_service.h"
#include "game/platform/desktop_secondary_ad_sdk.h"
#include "game/platform/game_services_setup.h"
#include "game/platform/platform_services.h"

namespace {

// Raised by the frame system when it ends a headless run and turned into exit code 1 by
// ShutDownAdServices. Set-up clears it, so a stall does not carry over into a later set-up in the
// same process.
bool g_stalled = false;

// Ticks both networks at the start of every frame, so their answers reach the game at the
// next frame update, and tells the primary SDK when the application changes foreground.
class AdNetworkSystem final : public fw::EngineSystem {
 public:
  AdNetworkSystem(fw::Engine& engine, std::weak_ptr<DesktopPrimaryAdSdk> primary, std::weak_ptr<DesktopSecondaryAdSdk> secondary)
      : m_engine(engine), m_primary(std::move(primary)), m_secondary(std::move(secondary)) {}
  const char* name() const override { return "AdNetworks"; }
  void BeginFrame() override {
    // One clock reading serves both ticks, the expiry of decisions and the stall timer, so they
    // agree on the time within a frame.
    double now = m_engine.time().unscaledTime;
    if (auto p = m_primary.lock()) {
      p->Tick(now);
      bool paused = m_engine.applicationPaused();
      // Only changes are passed on. m_paused starts as false, so an application that is running in
      // the first frame causes no call.
      if (paused != m_paused) {
        m_paused = paused;
        p->SetForeground(!paused);
      }
    }
    if (auto s = m_secondary.lock()) s->Tick(now);
    // Expiry comes after both ticks, so what a network answers during this frame's tick arrives
    // before old decisions are given up.
    AdDecisionLog::Get().Expire(now);
    if (m_engine.settings().headless) EndAStalledRun(now);
  }

 private:
  // A headless run has nobody at the screen: what only the player could answer, and an ad the
  // scripted viewer never closes, would stand the game still for ever. The run ends instead.
  void EndAStalledRun(double now) {
    auto p = m_primary.lock();
    auto s = m_secondary.lock();
    // The flag keeps the error from being logged again if more frames run between Quit() and the
    // real end. The viewer is read from the primary network alone, which is enough because set-up
    // gives both networks the same one.
    if (g_stalled || !p) return;
    std::string why;
    if (p->consentFormVisible() && p->network()->viewer() == AdViewerScript::Player)
      why = "the ad consent form is up and a headless run has nobody to answer it (--ad-viewer watch, close-early or never answers it)";
    bool adUp = p->network()->current() || (s && s->network()->current());
    // -1 means that no ad was up in the last frame. The time is taken when an ad is first seen and
    // kept while either network has one, so ads that follow each other without an empty frame
    // count as one stretch.
    if (!adUp) m_adUpSince = -1;
    else if (m_adUpSince < 0) m_adUpSince = now;
    AdViewerScript viewer = p->network()->viewer();
    // With the player as viewer there is nothing to wait for, so the run ends in the first frame
    // that sees the ad. The scripts that do close ads match neither this test nor the next.
    if (why.empty() && adUp && viewer == AdViewerScript::Player)
      why = "a full-screen ad is up and a headless run has nobody to close it (--ad-viewer watch or close-early closes it)";
    // An ad first seen at 30 s ends the run in the first frame at or after 150 s.
    if (why.empty() && adUp && viewer == AdViewerScript::Never && now - m_adUpSince >= kNeverClosedSeconds)
      why = fmt::format("a full-screen ad has been up for {:.0f} s and the viewer never closes it: the game behind it stands still", kNeverClosedSeconds);
    if (why.empty()) return;
    g_stalled = true;
    fw::Log::Error("ads: {}; ending the run", why);
    m_engine.Quit();
  }

  // Seconds on the engine's unscaled clock.
  static constexpr double kNeverClosedSeconds = 120;
  fw::Engine& m_engine;
  // Weak, so that this system does not keep the SDKs alive; once one is released, its lock() fails
  // and its tick is skipped.
  std::weak_ptr<DesktopPrimaryAdSdk> m_primary;
  std::weak_ptr<DesktopSecondaryAdSdk> m_secondary;
  bool m_paused = false;
  double m_adUpSince = -1;
};

// The initial values are the fallback for a missing file, a missing key or a value of the wrong
// type.
struct AdSettings {
  std::string profile = "healthy";
  bool consentRequired = true;
  std::string revenueUploadUrl;
};

// Each key is checked on its own, so a bad value costs only that setting and the others still
// apply.
AdSettings LoadSettings(const std::string& path) {
  AdSettings s;
  auto doc = fw::AssetStore::ReadJsonFile(path);
  if (!doc) {
    fw::Log::Warning("ad settings: {}; using built-in values", doc.error());
    return s;
  }
  const auto& j = doc.value();
  if (!j.is_object()) {
    fw::Log::Warning("ad settings {}: expected an object; using built-in values", path);
    return s;
  }
  if (j.contains("profile")) {
    if (j["profile"].is_string()) s.profile = j["profile"].get<std::string>();
    else fw::Log::Warning("ad settings {}: \"profile\" must be a text; keeping \"{}\"", path, s.profile);
  }
  if (j.contains("consentRequired")) {
    if (j["consentRequired"].is_boolean()) s.consentRequired = j["consentRequired"].get<bool>();
    else fw::Log::Warning("ad settings {}: \"consentRequired\" must be true or false", path);
  }
  if (j.contains("revenueUploadUrl")) {
    if (j["revenueUploadUrl"].is_string()) s.revenueUploadUrl = j["revenueUploadUrl"].get<std::string>();
    else fw::Log::Warning("ad settings {}: \"revenueUploadUrl\" must be a text", path);
  }
  return s;
}

std::weak_ptr<DesktopAttributionService> g_attribution;
std::weak_ptr<DesktopPrimaryAdSdk> g_primary;
std::weak_ptr<DesktopSecondaryAdSdk> g_secondary;
// Held by a strong pointer, unlike the services around it, because it is not placed in Platform().
// ShutDownAdServices releases it after taking it out of AdDecisionLog.
std::shared_ptr<DesktopRecordLog> g_decisions;
// Used by both the writer and PrintAdDecisions, so the two cannot drift apart on the file name.
std::string DecisionLogPath(const std::string& stateDir) { return stateDir + "/ad_decisions.db"; }
std::weak_ptr<DesktopSecondAnalyticsService> g_secondAnalytics;

}  // namespace

void SetUpAdServices(fw::Engine& engine, const AdServiceOptions& options) {
  const auto& es = engine.settings();
  g_stalled = false;
  AdSettings settings = LoadSettings(options.settingsPath.empty() ? es.assetsDir + "/ads/ads_settings.json" : options.settingsPath);
  // The command line wins over the settings file, which wins over the built-in name.
  std::string profileName = options.profile.empty() ? settings.profile : options.profile;
  AdNetworkProfile profile = AdNetworkProfile::LoadOrDefault(es.assetsDir, profileName);

  AdViewerScript viewer = es.headless ? AdViewerScript::Watch : AdViewerScript::Player;
  // viewer already holds the default for this kind of run, and the warning for an unknown name
  // reports that same default.
  if (!options.viewer.empty() && !AdViewerScriptFromName(options.viewer, viewer))
    fw::Log::Warning("--ad-viewer \"{}\" is not watch, close-early, never or player; the viewer {}", options.viewer,
                     es.headless ? "watches every ad" : "is the player");
  fw::Log::Debug("ads: network profile {}, viewer {}", profile.name, static_cast<int>(viewer));

  std::string stateDir = es.stateDir.empty() ? std::string("/tmp/freewheel") : es.stateDir;
  DesktopPrimaryAdSdk::Options primary;
  primary.network.name = "primary";
  primary.network.profile = profile;
  // Each network gets its own multiplier and offset, so one run seed gives two different random
  // sequences: seed 1 becomes 2654435762 here and 40510 for the secondary, and seed 0 becomes 1
  // and 7.
  primary.network.seed = es.seed * 2654435761u + 1;
  primary.network.viewer = viewer;
  // Headless runs step a manual clock: answering inside the frame's tick, not on a worker,
  // makes a seed give the same run on any machine.
  primary.network.answerInTick = es.headless;
  primary.consentRequired = settings.consentRequired;
  primary.consentPath = es.dataDir.empty() ? std::string() : es.dataDir + "/ad_consent.json";
  auto primarySdk = std::make_shared<DesktopPrimaryAdSdk>(primary);

  SimulatedAdNetwork::Options secondary;
  secondary.name = "secondary";
  secondary.profile = profile;
  secondary.seed = es.seed * 40503u + 7;
  secondary.viewer = viewer;
  secondary.answerInTick = es.headless;
  auto secondarySdk = std::make_shared<DesktopSecondaryAdSdk>(secondary);

  DesktopRecordLog::Options attribution;
  attribution.databasePath = stateDir + "/attribution.db";
  // The suffix is added only to a URL that is set; otherwise an empty setting would turn into the
  // bare path "/attribution".
  attribution.uploadUrl = settings.revenueUploadUrl.empty() ? std::string() : settings.revenueUploadUrl + "/attribution";
  attribution.label = "attribution log";
  attribution.pace = ServicePace(engine);
  auto attributionService = std::make_shared<DesktopAttributionService>(attribution);

  DesktopRecordLog::Options second;
  second.databasePath = stateDir + "/second_analytics.db";
  second.uploadUrl = settings.revenueUploadUrl.empty() ? std::string() : settings.revenueUploadUrl + "/revenue";
  second.label = "second analytics log";
  second.pace = ServicePace(engine);
  auto secondService = std::make_shared<DesktopSecondAnalyticsService>(second);

  Platform().primaryAds = primarySdk;
  Platform().secondaryAds = secondarySdk;
  Platform().attribution = attributionService;
  Platform().secondAnalytics = secondService;
  g_attribution = attributionService;
  g_primary = primarySdk;
  g_secondary = secondarySdk;
  g_secondAnalytics = secondService;
  engine.AddSystem(std::make_unique<AdNetworkSystem>(engine, primarySdk, secondarySdk));

  DesktopRecordLog::Options decisions;
  // No upload URL is set for this log, unlike the two revenue logs above.
  decisions.databasePath = DecisionLogPath(stateDir);
  decisions.label = "ad decision log";
  decisions.pace = ServicePace(engine);
  g_decisions = std::make_shared<DesktopRecordLog>(decisions);
  AdDecisionLog::Get().SetStore(g_decisions);
}

int ShutDownAdServices() {
  // Open decisions are finished while the store is still attached, so their closing records reach
  // the log before it is flushed, detached and released. The networks are shut down last.
  AdDecisionLog::Get().FinishAll("the game closed before the network answered");
  if (g_decisions) g_decisions->Flush();
  AdDecisionLog::Get().SetStore(nullptr);
  g_decisions.reset();
  if (auto a = g_attribution.lock()) a->Flush();
  if (auto s = g_secondAnalytics.lock()) s->Flush();
  if (auto p = g_primary.lock()) p->network()->Shutdown();
  if (auto s = g_secondary.lock()) s->network()->Shutdown();
  return g_stalled ? 1 : 0;
}

namespace {

// The decisions file is ours, but a damaged or edited one must print as unreadable rather than
// end the listing with an exception. Returns what is wrong, or empty.
std::string ReadDecision(const nlohmann::json& j, AdDecisionRecord& d) {
  if (!j.is_object()) return "not a JSON object";
  std::string problem;
  // A missing key leaves the field's default and is no error. A wrong type is reported only if no
  // earlier problem is noted.
  auto text = [&](const nlohmann::json& o, const char* key, std::string& out, const std::string& where) {
    if (!o.contains(key)) return;
    if (o[key].is_string()) out = o[key].get<std::string>();
    else if (problem.empty()) problem = fmt::format("{}{} must be a text", where, key);
  };
  auto integer = [&](const char* key, auto& out) {
    using T = std::remove_reference_t<decltype(out)>;
    if (!j.contains(key)) return;
    const auto& v = j[key];
    bool fits = false;
    // The JSON library keeps unsigned and signed integers apart, so large unsigned values are
    // compared as unsigned and cannot wrap to negative. For a signed 32-bit field 3000000000 is
    // refused, -5 passes through the signed branch, and 2.5 fails both. An unsigned field refuses
    // every negative number.
    if (v.is_number_unsigned()) fits = v.template get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
    else if constexpr (std::is_signed_v<T>)
      fits = v.is_number_integer() && v.template get<int64_t>() >= std::numeric_limits<T>::min() &&
             v.template get<int64_t>() <= std::numeric_limits<T>::max();
    if (fits) out = v.template get<T>();
    else if (problem.empty()) problem = fmt::format("/{} must be a whole number that fits, got {}", key, v.dump());
  };
  integer("id", d.id);
  integer("level", d.level);
  integer("launch", d.launch);
  if (j.contains("game_time")) {
    if (j["game_time"].is_number()) d.gameTime = j["game_time"].get<double>();
    else problem = "/game_time must be a number";
  }
  text(j, "placement", d.placement, "/");
  text(j, "network", d.network, "/");
  text(j, "outcome", d.outcome, "/");
  text(j, "reason", d.reason, "/");
  if (j.contains("gates") && j["gates"].is_array())
    for (size_t i = 0; i < j["gates"].size(); ++i) {
      const auto& g = j["gates"][i];
      // Entries that are not objects are skipped, but the index in the reported path still counts
      // them, so "/gates/2/passed" is the third entry of the stored array.
      if (!g.is_object()) continue;
      AdGateCheck check;
      std::string where = fmt::format("/gates/{}/", i);
      text(g, "gate", check.gate, where);
      text(g, "input", check.input, where);
      if (g.contains("passed")) {
        if (g["passed"].is_boolean()) check.passed = g["passed"].get<bool>();
        else if (problem.empty()) problem = where + "passed must be true or false";
      }
      d.gates.push_back(std::move(check));
    }
  if (j.contains("events") && j["events"].is_array())
    for (const auto& e : j["events"])
      if (e.is_string()) d.events.push_back(e.get<std::string>());
  return problem;
}

}  // namespace

// Returns 1 only when the log itself cannot be read; a record that does not parse is printed as
// unreadable and the listing goes on to the next with the result still 0.
int PrintAdDecisions(const std::string& stateDir, int count) {
  auto records = DesktopRecordLog::ReadRecent(DecisionLogPath(stateDir), count);
  if (!records) {
    fmt::print(stderr, "{}\n", records.error());
    return 1;
  }
  for (const auto& r : records.value()) {
    auto parsed = fw::AssetStore::ParseJson(r.body, fmt::format("record {}", r.id));
    AdDecisionRecord d;
    // Broken JSON and a badly typed field end in the same message, and d is not printed in either
    // case, since it may be only partly filled.
    std::string problem = parsed ? ReadDecision(parsed.value(), d) : parsed.error();
    if (!problem.empty()) {
      fmt::print("(unreadable record {}: {})\n", r.id, problem);
      continue;
    }
    // Whole seconds are enough for the listing: 1700000000999 ms becomes 1700000000 s, shown in
    // the machine's local time zone.
    std::time_t seconds = static_cast<std::time_t>(r.timeMs / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    fmt::print("{} {}\n", when, d.Describe());
  }
  return 0;
}
