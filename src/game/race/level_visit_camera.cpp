/*
 * Chooses between the fly-over camera and the menu. Awake turns the camera on if memory allows and
 * the menu has not been shown; ShowMenuOrLevelVisit turns it off, opens the menu and sets the
 * shared flag, which keeps the camera off in later scene loads.
 */
#include "game/race/level_visit_camera.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/device/system_info.h"
#include "game/race/level_session_manager.h"
#include "game/race/scene_calls.h"

void LevelVisitCamera::Describe(fw::TypeBuilder<LevelVisitCamera>& t) {
  t.Field("LevelEndCam", &LevelVisitCamera::LevelEndCam)
      .Field("ObjectToFollow", &LevelVisitCamera::ObjectToFollow)
      .Field("minimumRamRequired", &LevelVisitCamera::minimumRamRequired)
      .Method("ShowMenuOrLevelVisit", &LevelVisitCamera::ShowMenuOrLevelVisit);
}
FW_REGISTER_COMPONENT(LevelVisitCamera)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method Menu{"UIManager", "Menu"};
}  // namespace Calls
}  // namespace

void LevelVisitCamera::Awake() {
  if (!instance) instance = this;
  const fw::SystemInfo* info = fw::SystemInfo::Current();
  // Unknown memory counts as 0, so with the default minimum the camera is not turned on.
  int ram = info ? info->systemMemoryMB() : 0;
  if (fw::GameObject* cam = LevelEndCam.Get())
    if (ram > minimumRamRequired && !LevelSessionManager::hasLevelStarted) cam->SetActive(true);
  if (fw::GameObject* follow = ObjectToFollow.Get()) follow->SetActive(false);
}

void LevelVisitCamera::ShowMenuOrLevelVisit() {
  if (fw::GameObject* cam = LevelEndCam.Get()) cam->SetActive(false);
  if (fw::GameObject* follow = ObjectToFollow.Get()) follow->SetActive(false);
  SceneCalls::Call(Calls::Menu);
  LevelSessionManager::hasLevelStarted = true;
  fw::Log::Debug("Show Level After Play:True");
}
