#pragma once
#include <functional>
#include <memory>

/// What a rewarded ad tells its requester. Any may be empty. A reward is granted only through
/// onRewardGranted.
struct RewardedAdCallbacks {
  std::function<void()> onViewSuccess;
  std::function<void()> onAdClose;
  std::function<void()> onViewFail;
  std::function<void()> onRewardGranted;
};

/// The one call the front end makes of the ad facade: show a rewarded ad. In the game the
/// persistent AdsManager serves it; tests Set a scripted one, which then takes precedence.
class RewardedAds {
 public:
  virtual ~RewardedAds() = default;
  virtual void ShowRewarded(int adIndex, bool reload, RewardedAdCallbacks callbacks) = 0;

  static void Set(std::shared_ptr<RewardedAds> ads);
  static RewardedAds* Current();

  /// Asks the facade set with Set, or else AdsManager::Instance, for a rewarded ad. The reward callback is wrapped so that it runs
  /// at most once per request, however often the network reports it. Without a facade nothing
  /// is shown and nothing is granted (one log line).
  static void Show(int adIndex, bool reload, RewardedAdCallbacks callbacks);
};
