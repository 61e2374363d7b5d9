#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "game/platform/attribution_service.h"
#include "game/platform/desktop_record_log.h"

/// The desktop attribution service: every impression goes to a durable local log
/// (<state dir>/attribution.db) and, when an address is set, out in batches.
class DesktopAttributionService final : public AttributionService {
 public:
  explicit DesktopAttributionService(DesktopRecordLog::Options options);
  void PreInit(const std::string& appKey) override;
  void Init(const std::string& appKey, AttributionConfig config) override;
  void TrackAdImpression(const AttributionImpression& impression) override;
  void Flush() { m_log.Flush(); }
  static std::string ToJson(const AttributionImpression& impression);

 private:
  DesktopRecordLog m_log;
  std::mutex m_mutex;
  std::string m_appKey;
};
