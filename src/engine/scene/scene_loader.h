#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/result.h"

namespace fw {

class Engine;
class GameObject;
class Transform;

/// The ids of one built file (or copy), kept by its objects so that a copy made later can
/// resolve references to objects of the same file. `outer` is the table a copy falls back to.
struct SourceIds {
  std::map<std::string, ObjectId, std::less<>> ids;
  std::shared_ptr<const SourceIds> outer;
};

/// Pose for a spawned copy; unset parts keep the template's.
struct SpawnPose {
  std::optional<glm::vec3> position;  ///< world position
  std::optional<glm::quat> rotation;  ///< world rotation
};

/// Builds scene objects from JSON: scene files and prefab files under assets/.
///
/// An object is {"id", "name", "active", "layer", "tag", "position", "rotation", "scale",
/// "dontDestroyOnLoad", "components": [{"type": "Name", "id", "enabled", field: value...}],
/// "children": [...], "prefab": "Path/To/Prefab"}. A scene file is {"objects": [...]}; a prefab
/// file is one object. Ids are local to their file. Every object of a file is created and
/// filled before any Awake runs; any error undoes the whole file and names the file and the
/// JSON path.
class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : m_engine(engine) {}

  /// Builds a scene file's root objects. beforeAwake runs once the whole file has built and
  /// before any Awake (a scene change destroys the running scene there); it does not run when
  /// the file fails, which leaves the world as it was.
  Result<std::vector<GameObject*>> LoadScene(const nlohmann::json& doc, std::string_view file, int sceneIndex,
                                             const std::function<void()>& beforeAwake = {});
  /// The same without copying a document that is shared already (the asset cache's).
  Result<std::vector<GameObject*>> LoadScene(std::shared_ptr<const nlohmann::json> doc, std::string_view file,
                                             int sceneIndex, const std::function<void()>& beforeAwake = {});
  /// Spawns a prefab asset ("Levels/lvl3") under parent.
  Result<GameObject*> InstantiatePrefab(std::string_view assetPath, Transform* parent = nullptr, SpawnPose pose = {});
  /// Spawns one object described by JSON.
  Result<GameObject*> Instantiate(const nlohmann::json& desc, std::string_view file, Transform* parent = nullptr,
                                  SpawnPose pose = {});
  /// Copies an object that was built from JSON (a template in a scene, a prefab instance with
  /// its overrides) under parent. References between objects inside the copy point into the
  /// copy; references to other objects of the original's file point where the original's do.
  /// The copy is built from the description, not from the original's current state.
  Result<GameObject*> Clone(const GameObject& original, Transform* parent = nullptr, SpawnPose pose = {});

 private:
  Result<GameObject*> Build(std::shared_ptr<const nlohmann::json> doc, const nlohmann::json& desc, std::string_view file,
                            std::shared_ptr<const SourceIds> outerIds, Transform* parent, SpawnPose pose);

  Engine& m_engine;
};

}  // namespace fw
