/*
 * Spawns a level asset and lets it through only if a race can be ridden on it. Spawn instantiates
 * the prefab, then checks the root component, the main track, the finish line and the colliders,
 * stopping at the first problem. The problem travels as a string, where empty means none. A
 * rejected level is logged and removed, so the caller gets either a usable level or null.
 */
#include "game/race/level_data.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/scene/scene_limits.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline_computer.h"

void LevelData::Describe(fw::TypeBuilder<LevelData>& t) {
  t.Field("splineComputer", &LevelData::splineComputer)
      .Field("parts", &LevelData::parts)
      .Field("directionalLight", &LevelData::directionalLight)
      .Field("skyBox", &LevelData::skyBox)
      .Field("weatherPartcles", &LevelData::weatherPartcles)
      .Field("FinishLine", &LevelData::FinishLine);
}
FW_REGISTER_COMPONENT(LevelData)

std::string LevelData::ToString() const { return gameObject()->name + " (LevelData)"; }

namespace {

// "Finish Area/Finish Line": where in the level an object is, for log lines.
std::string PathInLevel(const fw::GameObject& object, const fw::GameObject& root) {
  std::string path = object.name;
  // Climbs from the object and puts each parent's name in front, stopping below the root, whose
  // name is left out.
  for (const fw::Transform* t = object.transform().parent(); t && t->gameObject() != &root; t = t->parent())
    path = t->gameObject()->name + "/" + path;
  return path;
}

std::string Text(const glm::vec3& v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }

bool Within(const glm::vec3& v, double low, double high) {
  for (int i = 0; i < 3; ++i)
    if (!(v[i] >= low && v[i] <= high)) return false;
  return true;
}

// Boxes are the one collider whose sizes the scene file cannot bound (a three-number field):
// an inside-out or endless box is a finish line no rider crosses or a wall round the level.
std::string CheckColliders(fw::GameObject& root) {
  for (fw::BoxCollider* box : root.GetComponentsInChildren<fw::BoxCollider>(true)) {
    const std::string where = PathInLevel(*box->gameObject(), root);
    // Both ends are allowed: a flat box of [4, 0, 1] passes, while [4, -1, 1] is refused.
    if (!Within(box->size(), 0, fw::kMaxSceneScale))
      return fmt::format("{}: BoxCollider size {} must be from 0 to {} in each component", where, Text(box->size()),
                         fw::kMaxSceneScale);
    if (!Within(box->center(), -fw::kMaxSceneCoordinate, fw::kMaxSceneCoordinate))
      return fmt::format("{}: BoxCollider center {} must be within {} of the object", where, Text(box->center()),
                         fw::kMaxSceneCoordinate);
  }
  // Only the centre is tested for capsules; their sizes are not looked at here.
  for (fw::CapsuleCollider* capsule : root.GetComponentsInChildren<fw::CapsuleCollider>(true))
    if (!Within(capsule->center(), -fw::kMaxSceneCoordinate, fw::kMaxSceneCoordinate))
      return fmt::format("{}: CapsuleCollider center {} must be within {} of the object",
                         PathInLevel(*capsule->gameObject(), root), Text(capsule->center()), fw::kMaxSceneCoordinate);
  return {};
}

}  // namespace

LevelData* LevelData::Spawn(fw::Engine& engine, const std::string& path) {
  auto spawned = engine.scenes().loader().InstantiatePrefab(path);
  // Nothing was spawned in this case, so there is nothing to take away.
  if (!spawned) {
    fw::Log::Error("level {}: {}", path, spawned.error());
    return nullptr;
  }
  fw::GameObject* root = spawned.value();
  LevelData* data = root->GetComponent<LevelData>();
  std::string problem;
  // The order matters: the later tests read through data, so a missing component has to be caught
  // first. A track needs two points to have any length or direction.
  if (!data) problem = "its root has no LevelData";
  else if (!data->splineComputer || data->splineComputer->PointCount() < 2) problem = "it has no main track spline";
  else if (!data->FinishLine) problem = "it has no finish line";
  else problem = CheckColliders(*root);
  if (problem.empty()) return data;
  fw::Log::Error("level {}: {}; the level is not used", path, problem);
  // Switched off first, so the rejected level is inactive whenever Destroy takes effect.
  root->SetActive(false);
  engine.world().Destroy(root);
  return nullptr;
}
