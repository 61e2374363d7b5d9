#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/random.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/simulation_settings.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace fw {

class SceneManager;
class AssetStore;
class PreferenceStore;

/// The output surface in pixels. The window (or a device profile) sets it; UI and cameras read it.
struct Screen {
  int width = 1280;
  int height = 720;
  float dpi = 96.0f;
  bool fullScreen = false;
  /// Pixels along the bottom edge that the game covers with something drawn over the scene (a
  /// banner): cameras draw their views in the part above, so nothing of the 3D view is lost
  /// under it. Set by the game, main thread; 0 uses the whole screen.
  int coveredBottom = 0;
};

struct EngineSettings {
  std::string assetsDir = FW_ASSETS_DIR;
  /// Where the preference store lives; empty keeps preferences in memory only (tests).
  std::string dataDir;
  std::string stateDir;
  uint64_t seed = 1;
  /// > 0: a manual clock that advances this many seconds per frame (headless, tests).
  /// 0: the real clock.
  double manualFrameSeconds = 1.0 / 60.0;
  bool headless = true;
  bool developmentBuild = FW_DEVELOPMENT_BUILD;
  /// Scene files by build index; index 0 is the first scene.
  std::vector<std::string> buildScenes;
};

/// The root of one running game: world, time, routines, scenes, assets, preferences and the
/// systems. One Engine is current at a time (Engine::Current()). Constructing one resets the
/// static state of the run before it (RunStatics). Main thread only, except the main-thread
/// queue.
class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();

  const EngineSettings& settings() const { return m_settings; }
  World& world() { return *m_world; }
  Time& time() { return m_time; }
  const Time& time() const { return m_time; }
  RoutineScheduler& routines() { return *m_routines; }
  Random& random() { return m_random; }
  /// The generator of effects that only change what is drawn (particles), a stream of its own:
  /// whether they run, and how many draws they make, never changes what the game does.
  Random& effectsRandom() { return m_effectsRandom; }
  MainThreadQueue& mainThread() { return m_mainThread; }
  SceneManager& scenes() { return *m_scenes; }
  AssetStore& assets() { return *m_assets; }
  PreferenceStore& prefs() { return *m_prefs; }
  Clock& clock() { return *m_clock; }
  Screen& screen() { return m_screen; }
  /// The settings that change what this engine simulates ("fixedDeltaTime" here, what systems
  /// add: "solverIterations" with physics).
  SimulationSettings& simulation() { return m_simulation; }
  /// The manual clock, or null with a real one.
  ManualClock* manualClock() { return dynamic_cast<ManualClock*>(m_clock.get()); }

  /// This engine's instance of T, for modules the core does not know that keep state per
  /// engine (the renderer's lists of drawables): made on first use, destroyed with the engine
  /// after its scene objects. Lookup state, not the engine's own, hence const. Main thread only.
  template <class T>
  T& Local() const {
    std::shared_ptr<void>& slot = m_locals[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  template <class S>
  S* AddSystem(std::unique_ptr<S> system) {
    S* raw = system.get();
    m_systems.push_back(std::move(system));
    return raw;
  }
  template <class S>
  S* GetSystem() const {
    for (auto& s : m_systems)
      if (auto* t = dynamic_cast<S*>(s.get())) return t;
    return nullptr;
  }

  /// Runs one frame: time, queue, BeginFrame, Starts, BeforeFixedSteps, physics steps, Update, delayed calls,
  /// routines, AfterUpdate, LateUpdate, Render, end-of-frame routines, destruction, scene
  /// changes, EndFrame.
  void Frame();
  void RunFrames(int count);
  /// Runs frames until this much game time has passed (or a quit was requested).
  void RunFor(double gameSeconds);

  void Quit() { m_quit = true; }
  bool quitRequested() const { return m_quit; }

  /// The application lost or regained the foreground / the input focus.
  void SetApplicationPaused(bool paused);
  void SetApplicationFocus(bool focused);
  bool applicationPaused() const { return m_paused; }

  /// True the first time this engine is given the key, false ever after: for a warning about a
  /// fault that would otherwise repeat every frame. Main thread only.
  bool FirstTime(std::string_view key) { return m_onceKeys.emplace(key).second; }

  /// Steps run per frame at most; the rest of a long frame's time is dropped.
  int maxFixedStepsPerFrame() const;
  /// Frames whose work has been done so far.
  uint64_t framesRun() const { return m_time.frameCount; }

 private:
  void UpdateTime();

  EngineSettings m_settings;
  Time m_time;
  Screen m_screen;
  SimulationSettings m_simulation;
  Random m_random;
  Random m_effectsRandom;
  MainThreadQueue m_mainThread;
  // Before the world: scene objects leave these lists as they are destroyed.
  mutable std::unordered_map<std::type_index, std::shared_ptr<void>> m_locals;
  std::unique_ptr<Clock> m_clock;
  std::unique_ptr<RoutineScheduler> m_routines;
  std::unique_ptr<AssetStore> m_assets;
  std::unique_ptr<PreferenceStore> m_prefs;
  std::unique_ptr<World> m_world;
  std::unique_ptr<SceneManager> m_scenes;
  std::vector<std::unique_ptr<EngineSystem>> m_systems;
  double m_lastNow = 0;
  double m_accumulator = 0;
  int m_scenesLoadedSeen = 0;
  bool m_quit = false;
  bool m_paused = false;
  Engine* m_previous = nullptr;
  std::set<std::string, std::less<>> m_onceKeys;
};

}  // namespace fw
