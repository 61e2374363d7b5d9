#include "game/performance/start_quality.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/scene_manager.h"
#include "game/performance/check_memory_state.h"
#include "game/performance/memory_advisor.h"
#include "game/performance/quality_killer.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace {

namespace fs = std::filesystem;

// A run that starts in a scene other than the boot scene gets the boot scene's memory watchdog
// as well as its classifier, once however often it is asked, and keeps it across scene loads.
TEST(StartDeviceClassifier, ARunOutsideTheBootSceneGetsOneMemoryWatchdogThatOutlivesSceneLoads) {
  fs::path root = fw::testing::TestScratchDir();
  fs::create_directories(root / "Scenes");
  // The shipped prefabs and the materials they list; two plain scenes to move between.
  for (const char* folder : {"Performance", "Materials"})
    fs::copy(fs::path(FW_ASSETS_DIR) / folder, root / folder, fs::copy_options::recursive);
  std::ofstream(root / "Scenes/First.json") << R"({"objects": [{"name": "Level"}]})";
  std::ofstream(root / "Scenes/Second.json") << R"({"objects": [{"name": "Level"}]})";
  auto settings = fw::testing::TestContext::Defaults();
  settings.assetsDir = root.string();
  settings.buildScenes = {"Scenes/First", "Scenes/Second"};
  {
    fw::testing::TestContext ctx(settings);
    StartDeviceClassifier(ctx.engine());
    StartDeviceClassifier(ctx.engine());  // a second start path finds both running
    ASSERT_TRUE(ctx.engine().scenes().LoadSceneNow(0).ok());
    ctx.Frames(3);
    fw::Ref<CheckMemoryState> watchdog = CheckMemoryState::Instance;
    ASSERT_TRUE(watchdog.IsValid());
    EXPECT_NE(watchdog->memoryAdvisor(), nullptr);
    EXPECT_TRUE(QualityKiller::instance.IsValid());
    EXPECT_FALSE(ctx.log().Contains("no memory watchdog"));
    ctx.engine().scenes().LoadScene(1);
    ctx.Frames(3);
    EXPECT_TRUE(watchdog.IsValid());
    EXPECT_EQ(CheckMemoryState::Instance, watchdog);
    EXPECT_EQ(ctx.world().FindObjectsOfType<CheckMemoryState>().size(), 1u);
    EXPECT_EQ(ctx.world().FindObjectsOfType<MemoryAdvisor>().size(), 1u);
    EXPECT_EQ(ctx.world().FindObjectsOfType<QualityKiller>().size(), 1u);
  }
  QualityKiller::instance.Reset();
}

}  // namespace
