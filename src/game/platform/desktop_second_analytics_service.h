#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "game/platform/desktop_record_log.h"
#include "game/platform/second_analytics_service.h"

/// The desktop second analytics service: the revenue it follows goes to a durable local log
/// (<state dir>/second_analytics.db) and, when an address is set, out in batches. Networks
/// repeat paid events now and then: each impression is recorded once.
class DesktopSecondAnalyticsService final : public SecondAnalyticsService,
                                            public std::enable_shared_from_this<DesktopSecondAnalyticsService> {
 public:
  explicit DesktopSecondAnalyticsService(DesktopRecordLog::Options options);
  void Initialize() override;
  void SubscribeSecondaryImpressions(SecondaryAdSdk& sdk) override;
  void TrackPrimaryAd(AdFormat format, const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad) override;
  void Flush() { m_log->Flush(); }

 private:
  /// Whether this secondary impression is new (and remembers it).
  bool FirstReportOf(const std::string& impressionId);

  std::shared_ptr<DesktopRecordLog> m_log;
  bool m_initialized = false;
  std::mutex m_mutex;
  std::set<std::string> m_seen;
  std::deque<std::string> m_seenOrder;  // oldest first, so the memory stays bounded
};
