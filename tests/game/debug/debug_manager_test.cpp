/*
 * Checks when a DebugManager turns debugging and the debug log on: at start-up by its behaviour
 * and the build type, after a long press on a DebugHandler, and across scenes. The fixture builds
 * an inactive canvas, sets the manager up, hangs a handler below it and only then activates the
 * tree. The log's debug switch outlives a test's context, so the tests put it back on at the end.
 * Frames run at 60 to the second, so frame counts stand for held time.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/debug/log_console.h"
#include "game/debug/debug_manager.h"
#include "support/test_context.h"
#include "../race/race_test_support.h"

namespace {
struct DebugGate : ::testing::Test {
  // A Release case switches the debug log off, and without this it would stay off for later tests.
  void TearDown() override { fw::Log::SetDebugEnabled(true); }
  std::unique_ptr<fw::testing::TestContext> Make(bool development, DebugManager::Behaviour behaviour) {
    auto s = fw::testing::TestContext::Defaults();
    s.developmentBuild = development;
    auto ctx = std::make_unique<fw::testing::TestContext>(s);
    fw::GameObject* root = ctx->world().CreateObject("Canvas");
    // Inactive while it is being wired, so that the manager starts with the behaviour and hold
    // time set below.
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
  // Normal follows the build type, while Release and Development override it: a development build
  // with Release stays quiet, and a non-development build with Development debugs.
  struct Case {
    bool development;
    DebugManager::Behaviour behaviour;
    bool debugging;
  } cases[] = {
      {false, DebugManager::Behaviour::Normal, false}, {true, DebugManager::Behaviour::Normal, true},
      {true, DebugManager::Behaviour::Release, false}, {false, DebugManager::Behaviour::Development, true},
  };
  for (auto& c : cases) {
    // Starting from on shows that the manager itself switched the log off in the false cases.
    fw::Log::SetDebugEnabled(true);
    auto ctx = Make(c.development, c.behaviour);
    EXPECT_EQ(manager->IsDebugging(), c.debugging);
    EXPECT_EQ(fw::Log::DebugEnabled(), c.debugging);
  }
}

TEST_F(DebugGate, LongPressInRealTimeOpensTheConsoleEvenWithTimeStopped) {
  auto ctx = Make(false, DebugManager::Behaviour::Release);
  // With the scale at 0 a hold counted in game time would never reach its 2 s.
  ctx->time().timeScale = 0;
  handler->OnPointerDown();
  ctx->Seconds(0);  // no game time passes
  ctx->Frames(60);  // 1 s held
  handler->OnPointerUp();
  handler->OnPointerDown();
  // 90 frames are 1.5 s, short of the 2 s hold. Had the first press's 1 s been kept, the total
  // would be 2.5 s and the console would be open here.
  ctx->Frames(90);  // released in between: the count started again
  EXPECT_FALSE(manager->IsDebugging());
  // 130 frames since the second press make about 2.17 s, just past the hold.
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

// The next scene has a gate of its own. Debugging that a tester began in an earlier scene stays
// on there: its manager neither switches the log off again nor opens a second console.
TEST_F(DebugGate, AManagerOfALaterSceneKeepsDebuggingThatBeganBefore) {
  auto ctx = Make(false, DebugManager::Behaviour::Release);
  manager->_debugConsole = fw::LogConsole::kPrefab;
  manager->BeginDebugging();
  ctx->world().Destroy(manager->gameObject());  // the boot scene goes, the console stays
  ctx->Frames(2);
  fw::GameObject* next = ctx->world().CreateObject("Game Canvas");
  next->SetActive(false);
  auto* later = next->AddComponent<DebugManager>();
  // Release alone would start with debugging off, so the true results below can only come from the
  // earlier manager's debugging.
  later->_behaviour = DebugManager::Behaviour::Release;
  later->_debugConsole = fw::LogConsole::kPrefab;
  later->HoldDuration = 1.0f;
  auto* corner = ctx->world().CreateObject("Corner", &next->transform())->AddComponent<DebugHandler>();
  next->SetActive(true);
  EXPECT_TRUE(fw::Log::DebugEnabled());
  EXPECT_TRUE(later->IsDebugging());
  corner->OnPointerDown();
  // 1.5 s is well past this manager's 1 s hold, yet the one console left is still the one that
  // outlived the first canvas.
  ctx->Frames(90);
  EXPECT_EQ(ctx->world().FindObjectsOfType<fw::LogConsole>().size(), 1u);
}

// The hidden long press is there in the game scene too, not only on the boot splash.
TEST(DebugGateInTheGame, HoldingTheGameScenesCornerOpensTheConsole) {
  race_test::TempAssets assets;
  assets.Level(1);
  assets.Cycle(1);
  race_test::GameRun run(assets.root());
  run.ctx().Frames(2);
  auto handlers = run.engine().world().FindObjectsOfType<DebugHandler>();
  ASSERT_EQ(handlers.size(), 1u);
  DebugHandler* corner = handlers[0];
  auto* manager = corner->gameObject()->GetComponentInParent<DebugManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_FALSE(manager->IsDebugging());
  corner->OnPointerDown();
  // The hold time comes from the scene itself, and the extra 0.1 s carries the press past the
  // threshold.
  run.ctx().Seconds(manager->HoldDuration + 0.1);
  EXPECT_TRUE(manager->IsDebugging());
  EXPECT_EQ(run.engine().world().FindObjectsOfType<fw::LogConsole>().size(), 1u);
  // This test does not use the fixture, so it restores the log switch itself.
  fw::Log::SetDebugEnabled(true);
}
