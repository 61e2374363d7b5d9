#include "game/race/level_data.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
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

LevelData* LevelData::Spawn(fw::Engine& engine, const std::string& path) {
  auto spawned = engine.scenes().loader().InstantiatePrefab(path);
  if (!spawned) {
    fw::Log::Error("level {}: {}", path, spawned.error());
    return nullptr;
  }
  fw::GameObject* root = spawned.value();
  LevelData* data = root->GetComponent<LevelData>();
  std::string problem;
  if (!data) problem = "its root has no LevelData";
  else if (!data->splineComputer || data->splineComputer->PointCount() < 2) problem = "it has no main track spline";
  else if (!data->FinishLine) problem = "it has no finish line";
  if (problem.empty()) return data;
  fw::Log::Error("level {}: {}; the level is not used", path, problem);
  root->SetActive(false);
  engine.world().Destroy(root);
  return nullptr;
}
