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
  /// Whether a rewarded ad could be shown now; the scripted facades of the tests say yes
  /// unless told otherwise.
  virtual bool CanShowRewarded() const { return true; }

  static void Set(std::shared_ptr<RewardedAds> ads);
  static RewardedAds* Current();

  /// Asks the facade set with Set, or else AdsManager::Instance, for a rewarded ad. The reward callback is wrapped so that it runs
  /// at most once per request, however often the network reports it. Without a facade nothing
  /// is shown and nothing is granted (one log line). When no ad can be shown the player gets a
  /// short toast saying so instead of a button that does nothing.
  static void Show(int adIndex, bool reload, RewardedAdCallbacks callbacks);
  /// A rewarded ad could be shown now: a facade, advertising switched on, an ad loaded.
  static bool Available();

  /// What the player is told when an ad button finds no ad; the button stays as it was, so
  /// the next press asks again.
  static constexpr const char* kNoVideoMessage = "No video available right now \u2014 try again later";
};
