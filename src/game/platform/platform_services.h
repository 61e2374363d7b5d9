#pragma once
#include <memory>

class AnalyticsService;
class RemoteConfigService;
class PrimaryAdSdk;
class SecondaryAdSdk;
class AttributionService;
class SecondAnalyticsService;

/// The outside services the game talks to, chosen once at start-up (desktop implementations in
/// the app, scripted ones in tests). Shared pointers: a late completion handler keeps its service
/// alive. Main thread.
struct PlatformServices {
  std::shared_ptr<AnalyticsService> analytics;
  std::shared_ptr<RemoteConfigService> remoteConfig;
  // Advertising and revenue reporting (absent: the ad managers stay idle).
  std::shared_ptr<PrimaryAdSdk> primaryAds;
  std::shared_ptr<SecondaryAdSdk> secondaryAds;
  std::shared_ptr<AttributionService> attribution;
  std::shared_ptr<SecondAnalyticsService> secondAnalytics;
};

PlatformServices& Platform();
