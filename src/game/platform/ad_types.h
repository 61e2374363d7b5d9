#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

/// Formats both ad networks serve.
enum class AdFormat { Banner = 0, Interstitial, Rewarded, RewardedInterstitial, AppOpen, Native, MRec };
inline constexpr int kAdFormatCount = 7;
/// The primary network SDK's own name of a format ("INTERSTITIAL"...).
std::string_view AdFormatSdkName(AdFormat format);
/// Lower-case key used in network profiles and logs ("interstitial").
std::string_view AdFormatKey(AdFormat format);
bool AdFormatFromKey(std::string_view key, AdFormat& out);
inline bool IsFullScreen(AdFormat f) {
  return f == AdFormat::Interstitial || f == AdFormat::Rewarded || f == AdFormat::RewardedInterstitial || f == AdFormat::AppOpen;
}

/// An error an ad network reports: a numeric code, its name and a readable text.
struct AdError {
  int code = 0;
  std::string name;     ///< "NO_FILL", "NETWORK_ERROR", ...
  std::string message;  ///< human text
};

/// The value of one paid impression, in micro-units of the currency.
struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode = "USD";
};

/// What the network says about the source that served an ad.
struct ResponseInfo {
  std::string responseId;
  std::string adSourceName;  ///< the mediation adapter's ad source ("Simulated Exchange")
};

/// Parameters of one ad request.
struct AdRequest {
  std::map<std::string, std::string> extras;
};

/// Where a banner-like view is anchored on the screen.
enum class AdPosition { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
std::string_view AdPositionName(AdPosition position);

/// One reward of a rewarded format.
struct AdReward {
  std::string type = "coins";
  double amount = 1;
};
