/*
 * Builds the engine that tests run on, with a fixed frame step and seed so that runs repeat.
 * Tweens are added to every context; the options constructor delegates to the plain one first, so
 * physics joins an engine that already has them.
 */
#include "support/test_context.h"

#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tween_manager.h"

namespace fw::testing {

EngineSettings TestContext::Defaults() {
  EngineSettings s;
  s.manualFrameSeconds = 1.0 / 60.0;
  s.seed = 7;
  return s;
}

TestContext::TestContext(EngineSettings settings) : m_engine(std::make_unique<Engine>(std::move(settings))) {
  m_engine->AddSystem(std::make_unique<TweenManager>(*m_engine));
}

TestContext::TestContext(TestContextOptions options, EngineSettings settings) : TestContext(std::move(settings)) {
  if (options.physics) AddPhysics(*m_engine);
}

Result<std::vector<GameObject*>> TestContext::Load(const nlohmann::json& doc) {
  return m_engine->scenes().loader().LoadScene(doc, "test.json", -1);
}

}  // namespace fw::testing
