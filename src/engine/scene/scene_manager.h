#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/result.h"
#include "engine/scene/scene_loader.h"

namespace fw {

class Engine;

/// State of an asynchronous scene load. Progress climbs to 0.9 while the file is read and
/// parsed on a worker, and stays there until allowSceneActivation is set; the switch then
/// happens at the end of that frame (waiting for the read if need be) and isDone becomes true.
struct AsyncSceneLoad {
  std::atomic<float> progress{0};
  bool allowSceneActivation = true;
  bool isDone = false;
  std::string error;
  int buildIndex = -1;
};

/// The build list and the active scene. Loads happen at the end of the frame that asked for
/// them: the new file is built without lifecycle calls, then every object not marked
/// dontDestroyOnLoad is destroyed, then the new scene's objects awake. A file that cannot be
/// read or built is logged and leaves the running scene and activeSceneIndex() as they were.
class SceneManager {
 public:
  SceneManager(Engine& engine, std::vector<std::string> buildScenes);
  ~SceneManager();

  const std::vector<std::string>& buildScenes() const { return m_buildScenes; }
  void SetBuildScenes(std::vector<std::string> scenes) { m_buildScenes = std::move(scenes); }
  /// Build index of a scene by its name ("Game") or path ("Scenes/Game"), or -1.
  int BuildIndexOf(std::string_view nameOrPath) const;
  static std::string NameOf(std::string_view path);

  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(std::string_view name);
  /// Switches now; for start-up and tests, never from inside an update.
  Status LoadSceneNow(int buildIndex);

  int activeSceneIndex() const { return m_activeIndex; }
  std::string activeSceneName() const;
  int scenesLoaded() const { return m_loadCount; }

  /// Called after every scene switch with the new build index.
  void AddLoadedListener(std::function<void(int)> listener) { m_listeners.push_back(std::move(listener)); }

  SceneLoader& loader() { return m_loader; }

  void EndOfFrame();

 private:
  Status Activate(int index, std::shared_ptr<const nlohmann::json> doc);

  struct AsyncJob {
    std::shared_ptr<AsyncSceneLoad> state;
    std::thread worker;
    std::mutex mutex;
    bool parsed = false;
    Result<nlohmann::json> doc = MakeError("not read yet");
  };

  Engine& m_engine;
  SceneLoader m_loader;
  std::vector<std::string> m_buildScenes;
  int m_activeIndex = -1;
  int m_pendingIndex = -1;
  int m_loadCount = 0;
  std::vector<std::unique_ptr<AsyncJob>> m_jobs;
  std::vector<std::function<void(int)>> m_listeners;
};

}  // namespace fw
