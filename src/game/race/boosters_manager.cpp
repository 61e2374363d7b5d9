/*
 * Turns a press on the booster button into a rewarded ad request and, when the reward arrives,
 * into the boost itself. SprintBooster logs the click and hands the callbacks from MakeCallbacks
 * to the ad facade; the reward callback logs and then calls GrantBooster, which reaches the audio
 * and the opponents by name through SceneCalls. DeActivateBooster later ends the visual effect.
 */
#include "game/race/boosters_manager.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/frontend/rewarded_ads.h"
#include "game/race/game_manager.h"
#include "game/race/scene_calls.h"
#include "game/telemetry/firebase_manager.h"

void BoostersManager::Describe(fw::TypeBuilder<BoostersManager>& t) {
  t.Field("sprintBoosterBtn", &BoostersManager::sprintBoosterBtn)
      .Field("sprintBoosterLineVfx", &BoostersManager::sprintBoosterLineVfx)
      .Method("SprintBooster", &BoostersManager::SprintBooster)
      .Method("DeActivateBooster", &BoostersManager::DeActivateBooster);
}
FW_REGISTER_COMPONENT(BoostersManager)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method PlayOneShot{"AudioManager", "PlayOneShot"};
const SceneCalls::Method SetSpeedforBooster{"AiBrain", "SetSpeedforBooster"};
}  // namespace Calls
}  // namespace

void BoostersManager::LogEvent(const std::string& name) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(name, this);
}

BoostersManager::RewardedCallbacks BoostersManager::MakeCallbacks(int level) {
  fw::Ref<BoostersManager> self = this;
  RewardedCallbacks cb;
  // The level is captured by value at the press, so the ad's events carry the same number as the
  // click even if the saved level rises before they arrive.
  cb.onViewSuccess = [self, level] {
    if (BoostersManager* b = self.Get()) b->LogEvent(fmt::format("level_{}_boost_rvd_showed", level));
  };
  cb.onViewFail = [self, level] {
    if (BoostersManager* b = self.Get()) b->LogEvent(fmt::format("level_{}_boost_rvd_failed", level));
  };
  cb.onRewardGranted = [self, level] {
    BoostersManager* b = self.Get();
    if (!b) return;
    b->LogEvent(fmt::format("level_{}_boost_rvd_received", level));
    b->GrantBooster();
  };
  return cb;
}

void BoostersManager::SprintBooster() {
  GameManager* gm = GameManager::instance.Get();
  // Without a game manager the events are logged under level 0.
  int level = gm ? gm->Level() : 0;
  LogEvent(fmt::format("level_{}_boost_rvd_click", level));
  // Through the front end's facade, as every ad button: without an ad the player is told so,
  // and without a facade (a game scene started on its own) nothing is shown or granted.
  RewardedCallbacks cb = MakeCallbacks(level);
  RewardedAdCallbacks request;
  request.onViewSuccess = cb.onViewSuccess;
  request.onViewFail = cb.onViewFail;
  request.onRewardGranted = cb.onRewardGranted;
  RewardedAds::Show(-1, true, std::move(request));
}

void BoostersManager::GrantBooster() {
  if (fw::GameObject* vfx = sprintBoosterLineVfx.Get()) vfx->SetActive(true);
  // The button is hidden when the reward arrives, not at the press, so a failed ad leaves it there
  // for another try. Nothing in this class shows it again.
  if (fw::GameObject* btn = sprintBoosterBtn.Get()) btn->SetActive(false);
  if (GameManager* gm = GameManager::instance.Get()) gm->BoosterCamera();
  SceneCalls::Call(Calls::PlayOneShot, fw::Json("Boost"));
  SceneCalls::Call(Calls::SetSpeedforBooster);
}

void BoostersManager::DeActivateBooster() {
  // Ends only the line effect; the widened camera and the change made to the opponents are not
  // undone here.
  if (fw::GameObject* vfx = sprintBoosterLineVfx.Get()) vfx->SetActive(false);
}
