#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/render/material.h"

namespace fw {
class Engine;
class SplineComputer;
}

/// The root of every level asset ("Levels/lvl<n>"): the main track that opponents follow and
/// ranks are measured on, the branch splines, how the scene is dressed, and the finish line.
class LevelData : public fw::Component {
  FW_COMPONENT(LevelData)
 public:
  fw::Ref<fw::SplineComputer> splineComputer;
  std::vector<fw::Ref<fw::SplineComputer>> parts;
  /// Whether the scene's sun is on (off for night levels).
  bool directionalLight = true;
  fw::MaterialPtr skyBox;
  /// Prefab asset path of a weather effect that follows the camera ("Effects/Rain"); empty: none.
  std::string weatherPartcles;
  fw::Ref<fw::GameObject> FinishLine;

  static void Describe(fw::TypeBuilder<LevelData>& t);

  /// Spawns the level asset at `path` ("Levels/lvl3") and checks that a race can be ridden on
  /// it; on failure logs what is wrong, takes the level away again and returns null. The race's
  /// own load step, also run on its own by the level fuzzer. Main thread.
  static LevelData* Spawn(fw::Engine& engine, const std::string& path);

  /// "lvl3 (LevelData)": the object's name and the type, for log lines.
  std::string ToString() const;
};
