/*
 * Starts the second analytics service and passes full-screen ad objects to it for revenue
 * tracking. Ad code calls the static TrackRevenue, which picks the operation for the format on the
 * shared instance; each operation looks the service up again and does nothing when there is none.
 */
#include "game/telemetry/game_analytics_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/platform/platform_services.h"
#include "game/platform/second_analytics_service.h"
#include "game/platform/secondary_ad_sdk.h"

FW_REGISTER_COMPONENT(GameAnalyticsManager)

void GameAnalyticsManager::Awake() {
  // A later instance leaves the slot alone but is not destroyed, and its own Start still runs.
  if (!instance.IsValid()) instance = this;
  gameObject()->dontDestroyOnLoad = true;
}

void GameAnalyticsManager::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

void GameAnalyticsManager::Start() {
  auto service = Platform().secondAnalytics;
  if (!service) {
    fw::Log::Warning("second analytics: no service; ad revenue is not followed");
    return;
  }
  service->Initialize();
  // Subscribed after Initialize, and only if the mediation SDK exists; without it the service
  // still runs and tracks primary ads.
  if (auto sdk = Platform().secondaryAds) service->SubscribeSecondaryImpressions(*sdk);
}

void GameAnalyticsManager::TrackAdmobInterstitialRevenue(const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad) {
  if (auto s = Platform().secondAnalytics) s->TrackPrimaryAd(AdFormat::Interstitial, adUnitId, ad);
}
void GameAnalyticsManager::TrackAdmobRewardedRevenue(const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad) {
  if (auto s = Platform().secondAnalytics) s->TrackPrimaryAd(AdFormat::Rewarded, adUnitId, ad);
}
void GameAnalyticsManager::TrackAdmobAppOpenRevenue(const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad) {
  if (auto s = Platform().secondAnalytics) s->TrackPrimaryAd(AdFormat::AppOpen, adUnitId, ad);
}

void GameAnalyticsManager::TrackRevenue(AdFormat format, const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad) {
  GameAnalyticsManager* m = instance.Get();
  if (!m) return;
  switch (format) {
    case AdFormat::Interstitial: m->TrackAdmobInterstitialRevenue(adUnitId, ad); break;
    case AdFormat::Rewarded: m->TrackAdmobRewardedRevenue(adUnitId, ad); break;
    case AdFormat::AppOpen: m->TrackAdmobAppOpenRevenue(adUnitId, ad); break;
    // Formats other than the three full-screen ones are ignored here.
    default: break;
  }
}
