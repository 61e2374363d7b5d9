#pragma once
#include <memory>
#include <string>

class JobPace;

namespace fw {
class Engine;
}

/// What the command line can change about the outside services.
struct GameServiceOptions {
  std::string settingsPath;  ///< empty: <assets>/config/settings.json
  std::string probeUrl;      ///< overrides, empty keeps the file's value
  std::string remoteConfigUrl;
  std::string eventUploadUrl;
};

/// Reads the game settings and puts the desktop outside services in place: web requests on the
/// engine, the analytics event log in the state folder, remote configuration with its activated
/// values in the data folder.
void SetUpGameServices(fw::Engine& engine, const GameServiceOptions& options);
/// The pace of the services' worker threads on this engine: on the manual clock (headless runs,
/// replays) they answer on the game clock, at the end of the frame that asked; otherwise null
/// (they run free). Main thread.
std::shared_ptr<JobPace> ServicePace(fw::Engine& engine);
/// Ends the services cleanly: stops an event upload in flight (its events stay for the next
/// run) and waits for the event log to be written.
void ShutDownGameServices();

/// Prints the last `count` events of the state folder's event log; the exit code for main.
int PrintEvents(const std::string& stateDir, int count);
