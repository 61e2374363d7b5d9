#pragma once
#include <memory>
#include <string>

#include "game/platform/ad_types.h"

class PrimaryFullScreenAd;
class SecondaryAdSdk;

/// The second analytics service: follows ad revenue on its own once told where to look.
class SecondAnalyticsService {
 public:
  virtual ~SecondAnalyticsService() = default;
  virtual void Initialize() = 0;
  /// Follows every paid impression of the mediation SDK.
  virtual void SubscribeSecondaryImpressions(SecondaryAdSdk& sdk) = 0;
  /// Follows the paid values of one primary-network ad object.
  virtual void TrackPrimaryAd(AdFormat format, const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad) = 0;
};
