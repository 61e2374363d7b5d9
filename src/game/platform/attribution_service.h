#pragma once
#include <functional>
#include <map>
#include <string>

/// One paid ad impression as the attribution service takes it.
struct AttributionImpression {
  std::string adPlatform;
  std::string mediationPlatform;
  std::string appId;
  std::string adId;
  int adType = 0;
  double ecpm = 0;
  std::string currency = "USD";
  bool rendered = true;
  std::map<std::string, double> customProperties;
};

struct AttributionConfig {
  bool debug = false;
  bool logEnabled = false;
  bool remoteConfigEnabled = true;
  std::function<void(int code, std::string data)> onAttribution;
  std::function<void(int code)> onInitCompleted;
};

/// The mobile measurement (attribution) service. Main thread; callbacks may come from anywhere.
class AttributionService {
 public:
  virtual ~AttributionService() = default;
  virtual void PreInit(const std::string& appKey) = 0;
  virtual void Init(const std::string& appKey, AttributionConfig config) = 0;
  virtual void TrackAdImpression(const AttributionImpression& impression) = 0;
};
