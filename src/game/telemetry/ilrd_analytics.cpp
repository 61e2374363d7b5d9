/*
 * Turns a paid ad value into one analytics event. The manager serves only as a readiness gate; the
 * event goes directly to the platform's service, past the manager's LogEvent and its queue.
 */
#include "game/telemetry/ilrd_analytics.h"

#include "engine/core/log.h"
#include "game/platform/analytics_service.h"
#include "game/platform/platform_services.h"
#include "game/telemetry/firebase_manager.h"

void ILRDAnalytics::ReportRevenue_Admob(AdValue value, AdFormat format, const std::string& adUnit) {
  FirebaseManager* fb = FirebaseManager::Main.Get();
  auto analytics = Platform().analytics;
  std::string name(AdFormatSdkName(format));
  if (!fb || !fb->Initialized() || !analytics) {
    // Dropped, not queued: the revenue has reached the attribution service already.
    fw::Log::Debug("ILRD: a {} paid value came before the analytics facade was ready; no Bigquery_ad_impression", name);
    return;
  }
  // Single precision, as the network's own reporting computes it.
  float v = static_cast<float>(value.valueMicros) / 1000000.0f;
  // 1250000 micros are sent as 1.25. Widening back to double keeps the float's rounding, so 10000
  // micros arrive as about 0.00999999978, not exactly 0.01.
  analytics->LogEvent("Bigquery_ad_impression", {{"ad_platform", std::string("Admob")},
                                                 {"ad_unit_name", name + "_" + adUnit},
                                                 {"ad_format", "Admob_" + name},
                                                 {"value", static_cast<double>(v)},
                                                 {"currency", value.currencyCode}});
}
