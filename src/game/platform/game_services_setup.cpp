/*
 * Merges the settings file with the command line's overrides, publishes the result as
 * GameSettings::Current() and builds the analytics and remote configuration services from it in
 * Platform(). On a manual clock both services get one shared JobPace, which an engine system runs
 * at the end of each frame. PrintEvents needs no engine: it reads the event log straight from the
 * state folder.
 */
#include "game/platform/game_services_setup.h"

#include <ctime>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/engine_system.h"
#include "engine/core/log.h"
#include "engine/net/web_request_system.h"
#include "engine/net/web_url.h"
#include "engine/prefs/preference_store.h"
#include "game/platform/desktop_analytics_service.h"
#include "game/platform/desktop_remote_config.h"
#include "game/platform/game_settings.h"
#include "game/platform/platform_services.h"
#include "game/race/pref_keys.h"

namespace {
std::string EventLogPath(const std::string& stateDir) { return stateDir + "/events.db"; }

// Runs the paced service workers at the end of every frame, on the engine's unscaled clock (an
// upload's retry wait goes on while the game is paused, as it would in real time).
class ServicePaceSystem final : public fw::EngineSystem {
 public:
  explicit ServicePaceSystem(fw::Engine& engine) : m_engine(engine) {}
  const char* name() const override { return "ServicePace"; }
  void EndFrame() override { m_pace->RunHeld(m_engine.time().unscaledTime); }
  const std::shared_ptr<JobPace>& pace() const { return m_pace; }

 private:
  fw::Engine& m_engine;
  // Shared because a JobWorker made with this pace keeps it too and detaches from it in its
  // destructor, which may run after this system is gone.
  std::shared_ptr<JobPace> m_pace = std::make_shared<JobPace>();
};
}  // namespace

// The first call on a manual clock registers the system and later calls find it again, so all
// callers share one pace and one round per frame.
std::shared_ptr<JobPace> ServicePace(fw::Engine& engine) {
  if (!engine.manualClock()) return nullptr;
  if (auto* system = engine.GetSystem<ServicePaceSystem>()) return system->pace();
  return engine.AddSystem(std::make_unique<ServicePaceSystem>(engine))->pace();
}

void SetUpGameServices(fw::Engine& engine, const GameServiceOptions& options) {
  const auto& es = engine.settings();
  std::string path = options.settingsPath.empty() ? es.assetsDir + "/config/settings.json" : options.settingsPath;
  GameSettings settings = GameSettings::Load(path, es.assetsDir);
  // An empty option means no override, so the command line can replace an address but not blank
  // it.
  if (!options.probeUrl.empty()) settings.probeUrl = options.probeUrl;
  if (!options.remoteConfigUrl.empty()) settings.remoteConfigUrl = options.remoteConfigUrl;
  if (!options.eventUploadUrl.empty()) settings.eventUploadUrl = options.eventUploadUrl;
  GameSettings::Current() = settings;
  fw::Log::Debug("services: probe {} every {} s, remote config {}, event upload {}", fw::PrintableUrl(settings.probeUrl),
                 settings.probeIntervalSeconds,
                 settings.remoteConfigUrl.empty() ? "(none)" : fw::PrintableUrl(settings.remoteConfigUrl),
                 settings.eventUploadUrl.empty() ? "(off)" : fw::PrintableUrl(settings.eventUploadUrl));

  // Has to come before the lookup below, which expects the system to be registered already.
  fw::AddWebRequests(engine);
  // A run on the manual clock hears every outside answer on a fixed frame.
  if (ServicePace(engine)) engine.GetSystem<fw::WebRequestSystem>()->SetOnGameClock(true);

  DesktopAnalyticsService::Options analytics;
  analytics.databasePath = EventLogPath(es.stateDir.empty() ? std::string("/tmp/freewheel") : es.stateDir);
  analytics.dependencyStatus = DependencyStatusFromName(settings.analyticsDependencyStatus);
  analytics.uploadUrl = settings.eventUploadUrl;
  // The game counts its launches in the preference store too (this one is not counted yet).
  analytics.launchesBefore = engine.prefs().GetInt(PrefKeys::Session, PrefKeys::SessionDefaultAtBoot);
  analytics.pace = ServicePace(engine);
  Platform().analytics = std::make_shared<DesktopAnalyticsService>(std::move(analytics));

  DesktopRemoteConfig::Options remote;
  remote.url = settings.remoteConfigUrl;
  // Without a data folder the path stays empty instead of becoming /remote_config.json at the root
  // of the disk.
  remote.activatedPath = es.dataDir.empty() ? std::string() : es.dataDir + "/remote_config.json";
  remote.pace = ServicePace(engine);
  Platform().remoteConfig = std::make_shared<DesktopRemoteConfig>(std::move(remote));
}

void ShutDownGameServices() {
  // A missing service or another implementation, such as a scripted one in a test, makes the cast
  // null and is passed over.
  if (auto* a = dynamic_cast<DesktopAnalyticsService*>(Platform().analytics.get())) a->Shutdown();
  Platform() = {};
}

int PrintEvents(const std::string& stateDir, int count) {
  auto events = DesktopAnalyticsService::ReadRecent(EventLogPath(stateDir), count);
  if (!events) {
    fmt::print(stderr, "{}\n", events.error());
    return 1;
  }
  for (const auto& e : events.value()) {
    std::time_t seconds = static_cast<std::time_t>(e.timeMs / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    // An event whose parameters are {} prints neither the braces nor the space before them, so its
    // line ends at the name.
    fmt::print("{} launch {:<3} {}{}{}\n", when, e.launch, e.name, e.parameters == "{}" ? "" : " ", e.parameters == "{}" ? "" : e.parameters);
  }
  return 0;
}
