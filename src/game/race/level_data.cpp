/*
 * Binds a level root's fields to their names in asset files and builds its label for log lines.
 */
#include "game/race/level_data.h"

#include "engine/core/game_object.h"
#include "engine/spline/spline_computer.h"

// Level files refer to fields by these strings, so "weatherPartcles" must keep its spelling.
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
