/*
 * Supplies the rewarded format and log texts to the shared full-screen pool, registers its load
 * methods, and adds two telemetry events to the pool's display path. The pool calls OnDisplayed
 * when an ad appears and AfterDisplayFailed when a showing ends in failure; both skip the event
 * when no FirebaseManager exists.
 */
#include "game/ads/secondary/rewarded_ad.h"

#include "game/telemetry/firebase_manager.h"

void RewardedAd::Describe(fw::TypeBuilder<RewardedAd>& t) {
  DescribePool(t, "_rewardedAdUnits");
  t.Method("LoadRewardedAdAuto", &RewardedAd::LoadRewardedAdAuto).Method("LoadRewardedAdManual", &RewardedAd::LoadRewardedAdManual);
}
FW_REGISTER_COMPONENT(RewardedAd)

const SecondaryPoolTraits& RewardedAd::traits() const {
  // The false at the end keeps Show from warning when the unit is not ready.
  static const SecondaryPoolTraits t{AdFormat::Rewarded,
                                     "Applovin - Loading Rewarded ad at index : ",
                                     "Applovin - Rewarded ad at index : ",
                                     "Applovin - Rewarded ad loaded at index : ",
                                     "Applovin - Rewarded ad failed to load at index : ",
                                     "Applovin - Showing Rewarded ad at index : ",
                                     "",
                                     "Applovin - Rewarded ad displayed at index : ",
                                     "Applovin - Rewarded ad failed to display at index : ",
                                     "Applovin - Rewarded ad closed at index : ",
                                     "Applovin - Rewarded ad received reward at index : ",
                                     "Applovin - Rewarded ad paid at index : ",
                                     "Rewarded Reloading Stopped At Index: ",
                                     false};
  return t;
}

void RewardedAd::OnDisplayed(int index) {
  // The base runs the caller's view action, so that action comes before the event is logged.
  SecondaryFullScreenPool::OnDisplayed(index);
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent("rewarded_showed", this);
}

// Runs after the failure action and after the active flag is lowered, but before the next
// automatic load.
void RewardedAd::AfterDisplayFailed(int) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent("rewarded_failed", this);
}
