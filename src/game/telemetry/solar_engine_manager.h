#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/platform/ad_types.h"

class PrimaryFullScreenAd;
class PrimaryBannerView;
struct SecondaryAdInfo;
struct AttributionImpression;

/// Starts the attribution service with the game's app key and turns every paid impression of
/// either ad network into an impression record for it.
class SolarEngineManager : public fw::Component {
  FW_COMPONENT(SolarEngineManager)
 public:
  std::string appKey;

  static void Describe(fw::TypeBuilder<SolarEngineManager>& t);
  void Start() override { InitSDK(); }
  void InitSDK();

  static void trackAdmobAdInterstitialImpression(AdValue value, const PrimaryFullScreenAd* ad);
  static void trackAdmobAdRewardedImpression(AdValue value, const PrimaryFullScreenAd* ad);
  static void trackAdmobAdAppOpenImpression(AdValue value, const PrimaryFullScreenAd* ad);
  static void trackAdmobAdBannerImpression(AdValue value, const std::string& adUnitId, const std::string& adSourceName);
  static void trackMaxImpression(const SecondaryAdInfo& ad);
  /// The three full-screen forms above by format.
  static void trackAdmobAdImpression(AdFormat format, AdValue value, const PrimaryFullScreenAd* ad);

  /// The records as they are filled (tests).
  static AttributionImpression AdmobRecord(AdValue value, const std::string& adUnitId, const std::string& adSourceName);
  static AttributionImpression MaxRecord(const SecondaryAdInfo& ad);
};
