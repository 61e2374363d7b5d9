#pragma once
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

  /// Seconds of game time between two probes while the network stays reachable.
  float _networkCheckDelay = 30.0f;
  /// Empty: taken from the game settings ("connectivity.probeUrl").
  std::string probeUrl;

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

 private:
  fw::Routine Monitor();
  void SetAvailable(bool available);

  bool m_available = false;
  float _currentTime = 0;
  int m_probes = 0;
  std::shared_ptr<fw::WaitObject> _waitForConnection;
  std::shared_ptr<fw::WaitObject> m_waitForConnection;
  std::shared_ptr<fw::WaitObject> m_waitForDisconnection;
  std::shared_ptr<fw::WebRequest> m_probe;
};
