#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/platform/ad_types.h"

class PrimaryFullScreenAd;

/// Starts the second analytics service, lets it follow the mediation SDK's impressions, and
/// hands it the primary network's ad objects so it follows their paid values. Survives scene
/// loads; the first instance is the one.
class GameAnalyticsManager : public fw::Component {
  FW_COMPONENT(GameAnalyticsManager)
 public:
  static inline fw::Ref<GameAnalyticsManager> instance;
  static void Describe(fw::TypeBuilder<GameAnalyticsManager>&) {}
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void TrackAdmobInterstitialRevenue(const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad);
  void TrackAdmobRewardedRevenue(const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad);
  void TrackAdmobAppOpenRevenue(const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad);
  /// The instance's operation for this format; nothing without an instance.
  static void TrackRevenue(AdFormat format, const std::string& adUnitId, const std::shared_ptr<PrimaryFullScreenAd>& ad);
};
