#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/result.h"
#include "engine/core/world.h"
#include "engine/setup/engine_builder.h"

namespace fw::testing {

/// Engine systems a test wants besides the core.
struct TestContextOptions {
  bool physics = false;  ///< add the physics world (fw::AddPhysics)
};

/// A headless engine for tests: manual clock at 60 frames per second, in-memory preferences,
/// a log capture, and helpers to build objects and step time. Tweens always run; other systems
/// come from the options or, for a fuller engine, from an EngineBuilder.
class TestContext {
 public:
  explicit TestContext(EngineSettings settings = Defaults());
  explicit TestContext(TestContextOptions options, EngineSettings settings = Defaults());
  explicit TestContext(EngineBuilder builder, EngineSettings settings = Defaults());
  static EngineSettings Defaults();

  Engine& engine() { return *m_engine; }
  /// The systems the builder added.
  const EngineSystems& systems() const { return m_systems; }
  World& world() { return m_engine->world(); }
  Time& time() { return m_engine->time(); }
  LogCapture& log() { return m_log; }

  GameObject* Spawn(const std::string& name, Transform* parent = nullptr) { return world().CreateObject(name, parent); }
  template <class T>
  T* SpawnWith(const std::string& name) {
    return Spawn(name)->AddComponent<T>();
  }
  /// Builds a scene document's objects (as from a file named "test.json").
  fw::Result<std::vector<GameObject*>> Load(const nlohmann::json& doc);

  void Frame() { m_engine->Frame(); }
  void Frames(int n) { m_engine->RunFrames(n); }
  void Seconds(double s) { m_engine->RunFor(s); }

 private:
  LogCapture m_log;
  std::unique_ptr<Engine> m_engine;
  EngineSystems m_systems;
};

}  // namespace fw::testing
