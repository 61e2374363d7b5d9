#pragma once
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"

namespace fw {
class WebRequest;
}

/// The process-wide connectivity monitor. Online (Available) only after a probe request
/// succeeded; offline at once when the platform reports the network unreachable. Survives scene
/// loads; a later copy destroys itself.
class ConnectionDetector : public fw::Component {
  FW_COMPONENT(ConnectionDetector)
 public:
  static inline fw::Ref<ConnectionDetector> Main;

  /// Seconds between two probes while the network stays reachable, in game time and in wall
  /// time both. 0 (or less): taken from the game settings ("probeIntervalSeconds").
  float _networkCheckDelay = 0.0f;
  /// Empty: taken from the game settings ("probeUrl").
  std::string probeUrl;
  /// A probe with no answer after this long counts as failed (offline).
  float probeTimeoutSeconds = 10.0f;

  /// Wall seconds that always separate the starts of two probes, whatever the delay, the speed
  /// of the game's clock (a headless run goes hundreds of times faster than real time) or the
  /// network flapping: the probe goes to an outside host.
  static constexpr double kMinProbeSpacingSeconds = 5.0;
  /// Wall time in seconds; tests replace it. Empty: a steady clock, or on the engine's manual
  /// clock (headless runs) the engine's unscaled time, so that a run probes on the same frames
  /// every time; such a run still keeps an outside host's probes the floor apart in real time
  /// by waiting before it sends.
  std::function<double()> wallClock;

  static void Describe(fw::TypeBuilder<ConnectionDetector>& t);

  bool Available() const { return m_available; }
  /// The platform's cheap reachability flag: anything but "not reachable".
  bool InternetReachable() const;
  /// Waits until Available is true.
  std::shared_ptr<const fw::WaitObject> WaitForConnection() const { return m_waitForConnection; }
  /// Waits while Available is true.
  std::shared_ptr<const fw::WaitObject> WaitForDisconnection() const { return m_waitForDisconnection; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Probes made so far (tools and tests).
  int probeCount() const { return m_probes; }
  /// A probe request is in flight.
  bool probing() const { return m_probe != nullptr; }

 private:
  fw::Routine Monitor();
  void SetAvailable(bool available);
  double WallNow() const;
  void KeepOutsideHostFloor();

  bool m_available = false;
  float _currentTime = 0;
  int m_probes = 0;
  double m_lastProbeWall = 0;
  double m_lastProbeReal = -1e9;  // steady seconds of the last probe to an outside host
  std::shared_ptr<fw::WaitObject> _waitForConnection;
  std::shared_ptr<fw::WaitObject> m_waitForConnection;
  std::shared_ptr<fw::WaitObject> m_waitForDisconnection;
  std::shared_ptr<fw::WebRequest> m_probe;
};
