/*
 * Turns ad revenue callbacks into "ad_revenue" JSON records in a DesktopRecordLog. Repeats are
 * dropped by impression id for the secondary network and by a flag per tracked ad for the primary
 * one. The callbacks hold the log weakly, so they record nothing once it is gone.
 */
#include "game/platform/desktop_second_analytics_service.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/platform/primary_ad_sdk.h"
#include "game/platform/secondary_ad_sdk.h"

DesktopSecondAnalyticsService::DesktopSecondAnalyticsService(DesktopRecordLog::Options options)
    : m_log(std::make_shared<DesktopRecordLog>(std::move(options))) {}

void DesktopSecondAnalyticsService::Initialize() { m_initialized = true; }

namespace {
// Repeats of one impression arrive within seconds; this many later impressions is far beyond.
constexpr size_t kRememberedImpressions = 512;
}  // namespace

bool DesktopSecondAnalyticsService::FirstReportOf(const std::string& impressionId) {
  // Without an id repeats cannot be told apart, so each such report counts as new.
  if (impressionId.empty()) return true;
  std::lock_guard lock(m_mutex);
  if (!m_seen.insert(impressionId).second) return false;
  m_seenOrder.push_back(impressionId);
  // The 513th distinct id pushes out the first; set and queue drop it together to keep holding the
  // same ids.
  if (m_seenOrder.size() > kRememberedImpressions) {
    m_seen.erase(m_seenOrder.front());
    m_seenOrder.pop_front();
  }
  return true;
}

void DesktopSecondAnalyticsService::SubscribeSecondaryImpressions(SecondaryAdSdk& sdk) {
  std::weak_ptr<DesktopRecordLog> log = m_log;
  // Empty unless a shared_ptr owns the service, and the repeat check below is then skipped.
  std::weak_ptr<DesktopSecondAnalyticsService> weak = weak_from_this();
  sdk.AddImpressionObserver([log, weak](const SecondaryAdInfo& info) {
    auto self = weak.lock();
    if (self && !self->FirstReportOf(info.impressionId)) return;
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
  // One ad object is one impression: a repeated paid value of it is not a second one.
  auto recorded = std::make_shared<std::atomic<bool>>(false);
  ad->AddPaidObserver([log, formatName, adUnitId, recorded](AdValue value) {
    // Tests and sets in one step, so two simultaneous events cannot both record. The amount is in
    // millionths (2000 is 0.002), unlike "revenue" above.
    if (recorded->exchange(true)) return;
    if (auto l = log.lock())
      l->Append("ad_revenue", nlohmann::json{{"network", "admob"}, {"ad_unit", adUnitId}, {"ad_format", formatName},
                                             {"value_micros", value.valueMicros}, {"currency", value.currencyCode}}
                                  .dump());
  });
}
