#pragma once

/// Process-wide flags the reward screens set and the interstitial placements read. The race
/// controller's GameManager.rewardedWatched is this flag.
struct AdRewardFlags {
  /// A rewarded ad's reward was granted; the next shop-back or win placement skips its
  /// interstitial and clears the flag.
  static inline bool rewardedWatched = false;
};
