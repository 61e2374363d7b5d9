/*
 * Turns the paid events of two ad SDKs into "ad_revenue" records of one log. The observers hold
 * the log weakly, so they do not keep it alive, and events that come after it is gone are dropped.
 * The "network" field tells the two record shapes apart: one carries a plain amount in USD, the
 * other micros with a currency code.
 */
#include "game/platform/desktop_second_analytics_service.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/platform/primary_ad_sdk.h"
#include "game/platform/secondary_ad_sdk.h"

DesktopSecondAnalyticsService::DesktopSecondAnalyticsService(DesktopRecordLog::Options options)
    : m_log(std::make_shared<DesktopRecordLog>(std::move(options))) {}

void DesktopSecondAnalyticsService::Initialize() { m_initialized = true; }

void DesktopSecondAnalyticsService::SubscribeSecondaryImpressions(SecondaryAdSdk& sdk) {
  std::weak_ptr<DesktopRecordLog> log = m_log;
  sdk.AddImpressionObserver([log](const SecondaryAdInfo& info) {
    if (auto l = log.lock())
      l->Append("ad_revenue", nlohmann::json{{"network", "Max"}, {"ad_unit", info.adUnitIdentifier}, {"ad_format", info.adFormat},
                                             {"ad_source", info.networkName}, {"revenue", info.revenue}, {"currency", "USD"}}
                                  .dump());
  });
}

void DesktopSecondAnalyticsService::TrackPrimaryAd(AdFormat format, const std::string& adUnitId,
                                                   const std::shared_ptr<PrimaryFullScreenAd>& ad) {
  if (!ad) return;
  std::weak_ptr<DesktopRecordLog> log = m_log;
  std::string formatName(AdFormatSdkName(format));
  // Micros are millionths of the currency unit, so 2500 stands for 0.0025. Unit id and format name
  // are captured as own strings because the event can come after this call has returned.
  ad->AddPaidObserver([log, formatName, adUnitId](AdValue value) {
    if (auto l = log.lock())
      l->Append("ad_revenue", nlohmann::json{{"network", "admob"}, {"ad_unit", adUnitId}, {"ad_format", formatName},
                                             {"value_micros", value.valueMicros}, {"currency", value.currencyCode}}
                                  .dump());
  });
}
