#pragma once
#include <memory>

class AnalyticsService;
class RemoteConfigService;

/// The outside services the game talks to, chosen once at start-up (desktop implementations in
/// the app, scripted ones in tests). Shared pointers: a late completion handler keeps its service
/// alive. Main thread.
struct PlatformServices {
  std::shared_ptr<AnalyticsService> analytics;
  std::shared_ptr<RemoteConfigService> remoteConfig;
};

PlatformServices& Platform();
