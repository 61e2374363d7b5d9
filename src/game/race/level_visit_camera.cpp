#include "game/race/level_visit_camera.h"

void LevelVisitCamera::Describe(fw::TypeBuilder<LevelVisitCamera>& t) {
  t.Field("LevelEndCam", &LevelVisitCamera::LevelEndCam)
      .Field("ObjectToFollow", &LevelVisitCamera::ObjectToFollow)
      .Field("minimumRamRequired", &LevelVisitCamera::minimumRamRequired)
      .Method("ShowMenuOrLevelVisit", &LevelVisitCamera::ShowMenuOrLevelVisit);
}
FW_REGISTER_COMPONENT(LevelVisitCamera)

void LevelVisitCamera::Awake() {}
void LevelVisitCamera::ShowMenuOrLevelVisit() {}
