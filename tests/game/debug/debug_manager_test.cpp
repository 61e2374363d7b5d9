/*
 * Checks when debugging is switched on: at startup from the behaviour and the build type, after a
 * long press, and by a direct call to BeginDebugging. Each test builds its scene through Make,
 * which leaves raw pointers to the manager and the corner handler in the fixture. They are usable
 * only while the context returned by Make is alive.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/debug/log_console.h"
#include "game/debug/debug_manager.h"
#include "support/test_context.h"

namespace {
struct DebugGate : ::testing::Test {
  // The flag is static and outlives the context, so it is put back for the tests that follow.
  void TearDown() override { fw::Log::SetDebugEnabled(true); }
  std::unique_ptr<fw::testing::TestContext> Make(bool development, DebugManager::Behaviour behaviour) {
    auto s = fw::testing::TestContext::Defaults();
    s.developmentBuild = development;
    auto ctx = std::make_unique<fw::testing::TestContext>(s);
    fw::GameObject* root = ctx->world().CreateObject("Canvas");
    // The root stays inactive until behaviour, hold time and handler are in place, so that startup
    // sees the finished settings.
    root->SetActive(false);
    manager = root->AddComponent<DebugManager>();
    manager->_behaviour = behaviour;
    manager->HoldDuration = 2.0f;
    handler = ctx->world().CreateObject("Corner", &root->transform())->AddComponent<DebugHandler>();
    root->SetActive(true);
    return ctx;
  }
  DebugManager* manager = nullptr;
  DebugHandler* handler = nullptr;
};
}  // namespace

TEST_F(DebugGate, StartupPolicyByBehaviourAndBuild) {
  struct Case {
    bool development;
    DebugManager::Behaviour behaviour;
    bool debugging;
  } cases[] = {
      {false, DebugManager::Behaviour::Normal, false}, {true, DebugManager::Behaviour::Normal, true},
      {true, DebugManager::Behaviour::Release, false}, {false, DebugManager::Behaviour::Development, true},
  };
  for (auto& c : cases) {
    // Starting from true shows that a false result comes from this launch and not from the case
    // before.
    fw::Log::SetDebugEnabled(true);
    auto ctx = Make(c.development, c.behaviour);
    EXPECT_EQ(manager->IsDebugging(), c.debugging);
    EXPECT_EQ(fw::Log::DebugEnabled(), c.debugging);
  }
}

TEST_F(DebugGate, LongPressInRealTimeOpensTheConsoleEvenWithTimeStopped) {
  auto ctx = Make(false, DebugManager::Behaviour::Release);
  ctx->time().timeScale = 0;
  handler->OnPointerDown();
  ctx->Seconds(0);  // no game time passes
  ctx->Frames(60);  // 1 s held
  handler->OnPointerUp();
  handler->OnPointerDown();
  // With the first press this makes 150 frames or 2.5 s, past the 2 s hold, but the second press
  // alone is 1.5 s. The 40 frames below bring it to about 2.17 s.
  ctx->Frames(90);  // released in between: the count started again
  EXPECT_FALSE(manager->IsDebugging());
  ctx->Frames(40);
  EXPECT_TRUE(manager->IsDebugging());
  EXPECT_TRUE(fw::Log::DebugEnabled());
}

TEST_F(DebugGate, BeginDebuggingSpawnsTheLogConsolePrefabEachTime) {
  auto ctx = Make(false, DebugManager::Behaviour::Release);
  manager->_debugConsole = fw::LogConsole::kPrefab;
  manager->BeginDebugging();
  manager->BeginDebugging();
  ctx->Frames(2);
  EXPECT_EQ(manager->consolesCreated(), 2);
  auto consoles = ctx->world().FindObjectsOfType<fw::LogConsole>();
  ASSERT_EQ(consoles.size(), 2u);
  for (fw::LogConsole* console : consoles) {
    EXPECT_TRUE(console->gameObject()->dontDestroyOnLoad);
    EXPECT_FALSE(console->drawing());  // headless: it keeps lines without drawing
  }
  EXPECT_FALSE(ctx->log().Contains("debug console"));
}
