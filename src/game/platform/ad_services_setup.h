#pragma once
#include <string>

namespace fw {
class Engine;
}

/// What the command line can change about the ad networks and revenue reporters.
struct AdServiceOptions {
  std::string profile;  ///< network profile name under assets/ads/; empty: the settings' choice
  std::string viewer;   ///< watch | close-early | never | player; empty: watch headless, player in a window
  std::string settingsPath;  ///< empty: <assets>/ads/ads_settings.json
};

/// Puts the simulated ad networks, the attribution service and the second analytics service in
/// place, with an engine system that ticks the networks every frame.
void SetUpAdServices(fw::Engine& engine, const AdServiceOptions& options);
/// Writes what the revenue logs and the ad decision records hold. Returns the run's exit code:
/// 1 when a headless run had to end on an ad or form nobody could answer, else 0.
int ShutDownAdServices();
/// Prints the last `count` ad decision records of the state folder; the exit code for main.
int PrintAdDecisions(const std::string& stateDir, int count);
