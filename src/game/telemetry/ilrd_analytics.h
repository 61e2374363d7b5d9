#pragma once
#include <string>

#include "game/platform/ad_types.h"

/// Sends the primary network's paid impressions to the analytics service as
/// "Bigquery_ad_impression", straight (no "_on"/"_off" twin, also in development builds),
/// once the analytics facade is initialised; earlier reports are dropped.
class ILRDAnalytics {
 public:
  static void ReportRevenue_Admob(AdValue value, AdFormat format, const std::string& adUnit);
};
