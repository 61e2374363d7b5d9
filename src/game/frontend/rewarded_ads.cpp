/*
 * Routes a rewarded ad request to the facade given to Set(), or to AdsManager when there is none.
 * Show() tells the player when no ad is ready, guards the reward callback against repeats and then
 * hands all callbacks on.
 */
#include "game/frontend/rewarded_ads.h"

#include "engine/core/log.h"
#include "game/ads/ads_manager.h"
#include "game/frontend/ui_manager.h"
#include "game/telemetry/firebase_manager.h"

namespace {
// A local static is built on first use, so Set() works however early it is called.
std::shared_ptr<RewardedAds>& Slot() {
  static std::shared_ptr<RewardedAds> ads;
  return ads;
}
}  // namespace

void RewardedAds::Set(std::shared_ptr<RewardedAds> ads) { Slot() = std::move(ads); }
RewardedAds* RewardedAds::Current() { return Slot().get(); }

bool RewardedAds::Available() {
  if (RewardedAds* ads = Current()) return ads->CanShowRewarded();
  AdsManager* manager = AdsManager::Instance.Get();
  if (!manager) return false;
  FirebaseManager* remote = FirebaseManager::Main.Get();
  // Without the remote settings, advertising counts as switched off.
  return remote && remote->GetBool("AllAds") && manager->Check_Rewarded_Available();
}

void RewardedAds::Show(int adIndex, bool reload, RewardedAdCallbacks callbacks) {
  RewardedAds* ads = Current();
  AdsManager* manager = ads ? nullptr : AdsManager::Instance.Get();
  if (!ads && !manager) {
    fw::Log::Warning("rewarded ad: no ads facade, nothing shown and nothing granted");
    UIManager::ShowToastWithIcon(kNoVideoMessage);
    return;
  }
  // The facade is still asked: it counts and reports the requests that found no ad.
  if (!Available()) UIManager::ShowToastWithIcon(kNoVideoMessage);
  if (callbacks.onRewardGranted) {
    // The flag is shared because a std::function may be copied: each copy then sees the same
    // grant.
    auto granted = std::make_shared<bool>(false);
    callbacks.onRewardGranted = [granted, reward = std::move(callbacks.onRewardGranted)] {
      if (*granted) {
        fw::Log::Warning("rewarded ad: the reward was reported again; granted once only");
        return;
      }
      *granted = true;
      // The flag is already set here, so a repeat reported from inside reward() is refused too.
      reward();
    };
  }
  if (ads) {
    ads->ShowRewarded(adIndex, reload, std::move(callbacks));
    return;
  }
  manager->ShowRewarded(adIndex, reload, std::move(callbacks.onViewSuccess), std::move(callbacks.onAdClose),
                        std::move(callbacks.onViewFail), std::move(callbacks.onRewardGranted));
}
