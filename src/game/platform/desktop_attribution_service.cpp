/*
 * Answers attribution calls locally and turns each ad impression into one JSON record, which
 * TrackAdImpression appends to a local log. Init reports success and then a fixed organic channel
 * before it returns, so no answer arrives later. The app key is kept under a mutex, and a later
 * PreInit or Init replaces it.
 */
#include "game/platform/desktop_attribution_service.h"

#include <nlohmann/json.hpp>

DesktopAttributionService::DesktopAttributionService(DesktopRecordLog::Options options) : m_log(std::move(options)) {}

void DesktopAttributionService::PreInit(const std::string& appKey) {
  std::lock_guard lock(m_mutex);
  m_appKey = appKey;
}

void DesktopAttributionService::Init(const std::string& appKey, AttributionConfig config) {
  {
    // The lock ends before the handlers run, so a handler may call back into this service without
    // deadlocking.
    std::lock_guard lock(m_mutex);
    m_appKey = appKey;
  }
  // The desktop build has no install to attribute: initialisation succeeds, attribution says
  // "organic".
  if (config.onInitCompleted) config.onInitCompleted(0);
  if (config.onAttribution) config.onAttribution(0, R"({"channel":"organic"})");
}

std::string DesktopAttributionService::ToJson(const AttributionImpression& i) {
  // An explicit object is written as {} when there are no custom properties; a default json value
  // would be written as null.
  nlohmann::json custom = nlohmann::json::object();
  for (auto& [k, v] : i.customProperties) custom[k] = v;
  return nlohmann::json{{"ad_platform", i.adPlatform}, {"mediation_platform", i.mediationPlatform}, {"app_id", i.appId},
                        {"ad_id", i.adId},           {"ad_type", i.adType},                     {"ecpm", i.ecpm},
                        {"currency", i.currency},    {"rendered", i.rendered},                  {"custom_properties", custom}}
      .dump();
}

void DesktopAttributionService::TrackAdImpression(const AttributionImpression& impression) {
  m_log.Append("ad_impression", ToJson(impression));
}
