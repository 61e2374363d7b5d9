#pragma once
#include <functional>
#include <string>

#include <glm/vec4.hpp>

#include "game/platform/ad_types.h"

/// What the mediation SDK reports about one ad.
struct SecondaryAdInfo {
  std::string adUnitIdentifier;
  std::string adFormat;  ///< "INTER", "REWARDED", "APPOPEN", "BANNER", "MREC"
  std::string networkName;
  std::string networkPlacement;
  double revenue = 0;  ///< in USD
  /// The network's identity of one paid impression: a repeated report of it carries the same
  /// one. Empty where the network gives none.
  std::string impressionId;
};

struct SecondaryErrorInfo {
  int code = 0;
  std::string codeName;  ///< "NoFill", "NetworkError", ...
  std::string message;
};

/// Handlers of one format's events. Every event names the ad unit identifier it is about; the
/// SDK raises them on the main thread.
struct SecondaryAdListener {
  std::function<void(const std::string&, const SecondaryAdInfo&)> loaded;
  std::function<void(const std::string&, const SecondaryErrorInfo&)> loadFailed;
  std::function<void(const std::string&, const SecondaryErrorInfo&, const SecondaryAdInfo&)> displayFailed;
  std::function<void(const std::string&, const SecondaryAdInfo&)> displayed;
  std::function<void(const std::string&, const SecondaryAdInfo&)> hidden;
  std::function<void(const std::string&, const SecondaryAdInfo&)> revenuePaid;
  std::function<void(const std::string&, const AdReward&, const SecondaryAdInfo&)> reward;
};

/// The secondary ad mediation SDK as the game uses it. Main thread.
class SecondaryAdSdk {
 public:
  virtual ~SecondaryAdSdk() = default;
  virtual void Initialize(std::function<void()> initialized) = 0;
  virtual void ShowMediationDebugger() = 0;
  /// Subscribes to one format's events; returns an id for Unsubscribe.
  virtual int Subscribe(AdFormat format, SecondaryAdListener listener) = 0;
  virtual void Unsubscribe(int id) = 0;

  // Full-screen formats (Interstitial, Rewarded, AppOpen).
  virtual void Load(AdFormat format, const std::string& adUnitId) = 0;
  virtual bool IsReady(AdFormat format, const std::string& adUnitId) const = 0;
  virtual void Show(AdFormat format, const std::string& adUnitId) = 0;

  // Banner and MRec: created (and loaded) at a position, shown and hidden by the game.
  virtual void CreateBanner(AdFormat format, const std::string& adUnitId, AdPosition position) = 0;
  virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) = 0;
  virtual void SetBannerBackgroundColor(AdFormat format, const std::string& adUnitId, glm::vec4 color) = 0;
  virtual void ShowBanner(AdFormat format, const std::string& adUnitId) = 0;
  virtual void HideBanner(AdFormat format, const std::string& adUnitId) = 0;
  virtual void DestroyBanner(AdFormat format, const std::string& adUnitId) = 0;

  /// Every paid impression, for services that follow the SDK on their own.
  virtual int AddImpressionObserver(std::function<void(const SecondaryAdInfo&)> observer) = 0;
};
