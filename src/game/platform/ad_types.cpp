/*
 * Maps ad formats and banner positions to fixed text, and format keys back to formats. The key
 * switch is the single table for both directions, because AdFormatFromKey searches through it.
 */
#include "game/platform/ad_types.h"

std::string_view AdFormatSdkName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "BANNER";
    case AdFormat::Interstitial: return "INTERSTITIAL";
    case AdFormat::Rewarded: return "REWARDED";
    case AdFormat::RewardedInterstitial: return "REWARDED_INTERSTITIAL";
    case AdFormat::AppOpen: return "APP_OPEN_AD";
    case AdFormat::Native: return "NATIVE";
    case AdFormat::MRec: return "MREC";
  }
  // Reached only by a value outside the enum, such as a cast integer.
  return "UNKNOWN";
}

std::string_view AdFormatKey(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::RewardedInterstitial: return "rewarded_interstitial";
    case AdFormat::AppOpen: return "app_open";
    case AdFormat::Native: return "native";
    case AdFormat::MRec: return "mrec";
  }
  return "unknown";
}

// Relies on the formats being numbered from 0 without gaps and on kAdFormatCount matching them; a
// format past the count would have a key that cannot be parsed. Matching is case-sensitive, and an
// unknown key leaves `out` unchanged.
bool AdFormatFromKey(std::string_view key, AdFormat& out) {
  for (int i = 0; i < kAdFormatCount; ++i)
    if (AdFormatKey(static_cast<AdFormat>(i)) == key) {
      out = static_cast<AdFormat>(i);
      return true;
    }
  return false;
}

std::string_view AdPositionName(AdPosition position) {
  switch (position) {
    case AdPosition::Top: return "Top";
    case AdPosition::Bottom: return "Bottom";
    case AdPosition::TopLeft: return "TopLeft";
    case AdPosition::TopRight: return "TopRight";
    case AdPosition::BottomLeft: return "BottomLeft";
    case AdPosition::BottomRight: return "BottomRight";
    case AdPosition::Center: return "Center";
  }
  // An out-of-range position reads the same as Bottom.
  return "Bottom";
}
