#include "game/ads/connection_detector.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/device/system_info.h"
#include "engine/net/web_request.h"
#include "engine/net/web_url.h"
#include "game/platform/game_settings.h"

namespace {

// A wait object that asks a predicate each frame; the detector's waits outlive no detector
// because they only read through a Ref.
class PredicateWait final : public fw::WaitObject {
 public:
  explicit PredicateWait(std::function<bool()> keepWaiting) : m_keepWaiting(std::move(keepWaiting)) {}
  bool KeepWaiting() const override { return m_keepWaiting(); }

 private:
  std::function<bool()> m_keepWaiting;
};

}  // namespace

void ConnectionDetector::Describe(fw::TypeBuilder<ConnectionDetector>& t) {
  t.Field("_networkCheckDelay", &ConnectionDetector::_networkCheckDelay)
      .Field("probeUrl", &ConnectionDetector::probeUrl)
      .Field("probeTimeoutSeconds", &ConnectionDetector::probeTimeoutSeconds);
}
FW_REGISTER_COMPONENT(ConnectionDetector)

bool ConnectionDetector::InternetReachable() const {
  // Without device information (a bare test engine) the machine counts as on a local network.
  fw::SystemInfo* info = fw::SystemInfo::Current();
  return !info || info->internetReachability() != fw::NetworkReachability::NotReachable;
}

void ConnectionDetector::Awake() {
  if (Main.IsValid() && Main.Get() != this) {
    gameObject()->world().Destroy(gameObject());
    return;
  }
  Main = this;
  gameObject()->dontDestroyOnLoad = true;
  fw::Ref<ConnectionDetector> self(this);
  // A detector that is gone reads as offline and unreachable: waits for a connection go on,
  // waits for a disconnection end.
  _waitForConnection = std::make_shared<PredicateWait>([self] { return !self.IsValid() || !self->InternetReachable(); });
  m_waitForConnection = std::make_shared<PredicateWait>([self] { return !self.IsValid() || !self->m_available; });
  m_waitForDisconnection = std::make_shared<PredicateWait>([self] { return self.IsValid() && self->m_available; });
}

void ConnectionDetector::Start() {
  if (probeUrl.empty()) probeUrl = GameSettings::Current().probeUrl;
  if (!(_networkCheckDelay > 0.0f)) _networkCheckDelay = GameSettings::Current().probeIntervalSeconds;
  if (!(probeTimeoutSeconds > 0.0f)) {
    fw::Log::Warning("ConnectionDetector '{}': probeTimeoutSeconds {} is not a time, using 10", gameObject()->name,
                     probeTimeoutSeconds);
    probeTimeoutSeconds = 10.0f;
  }
  fw::Log::Debug("connectivity: probing every {} s (game and wall time, {} s apart at least)", _networkCheckDelay,
                 kMinProbeSpacingSeconds);
  // The first probe may go at once.
  m_lastProbeWall = WallNow() - kMinProbeSpacingSeconds;
  StartRoutine(Monitor());
}

void ConnectionDetector::OnDestroy() {
  if (m_probe) m_probe->Abort();
  if (Main.Get() == this) Main.Reset();
}

void ConnectionDetector::SetAvailable(bool available) {
  if (available != m_available) fw::Log::Debug("connectivity: {}", available ? "online" : "offline");
  m_available = available;
}

namespace {
double SteadyNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool IsLoopback(const std::string& url) {
  auto parsed = fw::ParseWebUrl(url, {"http", "https"});
  if (!parsed.ok()) return false;
  const std::string& host = parsed.value().host;
  return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]" || host == "::1";
}
}  // namespace

double ConnectionDetector::WallNow() const {
  if (wallClock) return wallClock();
  if (engine().manualClock()) return engine().time().unscaledTime;
  return SteadyNow();
}

void ConnectionDetector::KeepOutsideHostFloor() {
  // Only a run whose own clock is not real time can outrun the floor; this machine's own probe
  // server is ours to ask as often as the game likes.
  if (wallClock || !engine().manualClock() || IsLoopback(probeUrl)) return;
  double wait = m_lastProbeReal + kMinProbeSpacingSeconds - SteadyNow();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  m_lastProbeReal = SteadyNow();
}

fw::Routine ConnectionDetector::Monitor() {
  while (true) {
    co_await fw::WaitOn(_waitForConnection);
    // Reachability that comes back soon after a probe waits out the floor, still watching.
    bool lost = false;
    while (WallNow() - m_lastProbeWall < kMinProbeSpacingSeconds) {
      co_await fw::NextFrame();
      if (!InternetReachable()) {
        SetAvailable(false);
        lost = true;
        break;
      }
    }
    if (lost) continue;
    ++m_probes;
    KeepOutsideHostFloor();
    m_lastProbeWall = WallNow();
    fw::Log::Debug("connectivity: probing {}", probeUrl);
    fw::WebRequestOptions options;
    options.timeoutSeconds = probeTimeoutSeconds;
    options.connectTimeoutSeconds = std::min(probeTimeoutSeconds, 10.0f);
    m_probe = fw::WebRequest::Get(probeUrl, options);
    co_await fw::WaitOn(m_probe);
    if (!m_probe->succeeded()) {
      fw::Log::Warning("Web Request Failed : {}", m_probe->error());
      SetAvailable(false);
    } else {
      SetAvailable(true);
    }
    m_probe.reset();
    _currentTime = 0;
    // Game time alone would probe hundreds of times a wall minute in a fast headless run (one on
    // the manual clock counts its own time here, and the floor before sending keeps it polite).
    const double answeredAt = WallNow();
    while (_currentTime < _networkCheckDelay || WallNow() - answeredAt < _networkCheckDelay) {
      _currentTime += engine().time().deltaTime;
      co_await fw::NextFrame();
      if (!InternetReachable()) {
        SetAvailable(false);
        break;
      }
    }
  }
}
