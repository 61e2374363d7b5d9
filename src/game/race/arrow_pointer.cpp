#include "game/race/arrow_pointer.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"
#include "game/race/player_other_data.h"

void ArrowPointer::Describe(fw::TypeBuilder<ArrowPointer>& t) {
  t.Field("player", &ArrowPointer::player)
      .Field("finishPoint", &ArrowPointer::finishPoint)
      .Field("smoothSpeed", &ArrowPointer::smoothSpeed);
}
FW_REGISTER_COMPONENT(ArrowPointer)

void ArrowPointer::Start() {
  if (player) {
    // The finish line belongs to the level loaded at run time, so a scene-set player leaves
    // the arrow without a target.
    fw::Log::Debug("Player is not Assigned");
    return;
  }
  if (PlayerOtherData* bike = GameManager::LoadedBicycle()) player = bike->gameObject();
  if (GameManager* gm = GameManager::instance.Get())
    if (LevelData* level = gm->levelData.Get()) finishPoint = level->FinishLine;
}

namespace {

// Rotation whose +Z looks along f with +Y up (left-handed, as Transform::LookAt builds it).
glm::quat LookRotation(glm::vec3 f) {
  f = glm::normalize(f);
  glm::vec3 up(0, 1, 0);
  glm::vec3 r = glm::normalize(glm::cross(up, f));
  return glm::quat_cast(glm::mat3(r, glm::cross(f, r), f));
}

}  // namespace

void ArrowPointer::Update() {
  fw::GameObject* p = player.Get();
  fw::GameObject* finish = finishPoint.Get();
  if (!p || !finish) return;
  fw::Transform& t = transform();
  glm::vec3 d = finish->transform().position() - t.position();
  d.y = 0;
  if (glm::dot(d, d) <= 0.01f) return;
  glm::quat r = LookRotation(d) * glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
  glm::vec3 e = fw::Transform::QuatToEuler(r);
  glm::quat target = fw::Transform::EulerToQuat(glm::vec3(PitchDegrees, e.y, e.z));
  float k = glm::clamp(time().deltaTime * smoothSpeed, 0.0f, 1.0f);
  t.SetRotation(glm::slerp(t.rotation(), target, k));
}
