/*
 * Builds the engine a test runs on: the settings and options constructors both end in the builder
 * one, which creates the engine, adds tweens and the builder's systems, and keeps the result.
 */
#include "support/test_context.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_manager.h"

namespace fw::testing {

EngineSettings TestContext::Defaults() {
  EngineSettings s;
  s.manualFrameSeconds = 1.0 / 60.0;
  s.seed = 7;
  return s;
}

TestContext::TestContext(EngineSettings settings) : TestContext(TestContextOptions{}, std::move(settings)) {}

TestContext::TestContext(TestContextOptions options, EngineSettings settings)
    : TestContext(std::move(EngineBuilder().Physics(options.physics)), std::move(settings)) {}

TestContext::TestContext(EngineBuilder builder, EngineSettings settings)
    : m_engine(std::make_unique<Engine>(std::move(settings))) {
  auto built = builder.Tweens().Build(*m_engine);
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  // A failed build only marks the test failed; the constructor goes on and the systems stay
  // default-constructed.
  if (built) m_systems = built.value();
}

Result<std::vector<GameObject*>> TestContext::Load(const nlohmann::json& doc) {
  return m_engine->scenes().loader().LoadScene(doc, "test.json", -1);
}

}  // namespace fw::testing
