/*
 * Initialises the attribution service and reports paid impressions from both ad networks to it.
 * Start leads to InitSDK; the static track methods work without an instance, because they fetch
 * the service from Platform() on each call and drop the impression if it is missing. AdmobRecord
 * and MaxRecord bring the two networks' different money units to the same record fields.
 */
#include "game/telemetry/solar_engine_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/platform/attribution_service.h"
#include "game/platform/platform_services.h"
#include "game/platform/primary_ad_sdk.h"
#include "game/platform/secondary_ad_sdk.h"

void SolarEngineManager::Describe(fw::TypeBuilder<SolarEngineManager>& t) { t.Field("appKey", &SolarEngineManager::appKey); }
FW_REGISTER_COMPONENT(SolarEngineManager)

void SolarEngineManager::InitSDK() {
  fw::Log::Debug("attribution: initialising");
  auto service = Platform().attribution;
  if (!service) {
    fw::Log::Warning("attribution: no attribution service; paid impressions are not attributed");
    return;
  }
  // PreInit comes before Init and gets the same key; the configuration goes only to Init.
  service->PreInit(appKey);
  AttributionConfig config;
  bool development = engine().settings().developmentBuild;
  config.debug = development;
  config.logEnabled = development;
  config.remoteConfigEnabled = true;
  // Neither handler captures anything, so both stay valid if this component is destroyed before
  // the service calls them.
  config.onInitCompleted = [](int code) { fw::Log::Debug("attribution: initialisation completed with code {}", code); };
  config.onAttribution = [](int code, std::string data) {
    if (code != 0) fw::Log::Warning("attribution: error {}", code);
    else fw::Log::Debug("attribution: {}", data);
  };
  service->Init(appKey, std::move(config));
}

AttributionImpression SolarEngineManager::AdmobRecord(AdValue value, const std::string& adUnitId, const std::string& adSourceName) {
  double v = static_cast<double>(value.valueMicros);
  AttributionImpression r;
  r.adPlatform = adSourceName;
  r.mediationPlatform = "admob";
  r.adId = adUnitId;
  r.adType = 0;
  // Revenue arrives in millionths for one impression, while ecpm is per thousand impressions: 2500
  // micros is 0.0025 for this one, times 1000 is 2.5, hence the division by 1000. The custom
  // property below keeps the single impression's 0.0025.
  r.ecpm = v / 1000.0;
  r.currency = "USD";
  r.rendered = true;
  r.customProperties["custom_ad_impression"] = v / 1000000.0;
  return r;
}

AttributionImpression SolarEngineManager::MaxRecord(const SecondaryAdInfo& ad) {
  AttributionImpression r;
  r.adPlatform = ad.networkName;
  r.mediationPlatform = "Max";
  r.adId = ad.networkPlacement;
  r.adType = 0;
  // This network reports whole currency units, so the same 0.0025 is multiplied by 1000 to reach
  // 2.5.
  r.ecpm = ad.revenue * 1000.0;
  r.currency = "USD";
  r.rendered = true;
  r.customProperties["custom_ad_impression"] = ad.revenue;
  return r;
}

void SolarEngineManager::trackAdmobAdImpression(AdFormat, AdValue value, const PrimaryFullScreenAd* ad) {
  auto service = Platform().attribution;
  // The ad is dereferenced for its unit id and source name, so a null ad is dropped here.
  if (!service || !ad) return;
  service->TrackAdImpression(AdmobRecord(value, ad->adUnitId(), ad->responseInfo().adSourceName));
}

void SolarEngineManager::trackAdmobAdInterstitialImpression(AdValue value, const PrimaryFullScreenAd* ad) {
  trackAdmobAdImpression(AdFormat::Interstitial, value, ad);
}
void SolarEngineManager::trackAdmobAdRewardedImpression(AdValue value, const PrimaryFullScreenAd* ad) {
  trackAdmobAdImpression(AdFormat::Rewarded, value, ad);
}
void SolarEngineManager::trackAdmobAdAppOpenImpression(AdValue value, const PrimaryFullScreenAd* ad) {
  trackAdmobAdImpression(AdFormat::AppOpen, value, ad);
}

// Takes the id and source name as texts because a banner has no PrimaryFullScreenAd to read them
// from.
void SolarEngineManager::trackAdmobAdBannerImpression(AdValue value, const std::string& adUnitId, const std::string& adSourceName) {
  if (auto service = Platform().attribution) service->TrackAdImpression(AdmobRecord(value, adUnitId, adSourceName));
}

void SolarEngineManager::trackMaxImpression(const SecondaryAdInfo& ad) {
  if (auto service = Platform().attribution) service->TrackAdImpression(MaxRecord(ad));
}
