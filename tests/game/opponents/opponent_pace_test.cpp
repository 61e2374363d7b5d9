// The level's pace reaches the field before the riders draw their speeds from it: the race
// controller loads the level on its own first frame, ahead of the riders' first frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/opponents/ai_controller.h"
#include "game/opponents/opponent_pace.h"
#include "game/race/pref_keys.h"
#include "game/race/race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

// The race fixture level with a pace on its root.
std::string LevelWithPace(const nlohmann::json& pace) {
  std::ifstream in(race_test::FixtureDir() / "Levels" / "lvl1.json");
  std::stringstream ss;
  ss << in.rdbuf();
  auto doc = nlohmann::json::parse(ss.str());
  doc["name"] = "lvl1";
  nlohmann::json component = pace;
  component["type"] = "OpponentPace";
  doc["components"].push_back(component);
  return doc.dump(1);
}

std::vector<AiController*> Riders(GameRun& run) { return run.engine().world().FindObjectsOfType<AiController>(true); }

TEST(OpponentPace, TheLevelsSpeedsAreWhatEveryRiderDrawsItsOwnFrom) {
  TempAssets assets;
  assets.LinkReal("Cycles");
  assets.Write("Levels/lvl1.json", LevelWithPace({{"slowSpeed", 7}, {"normalSpeed", 11}, {"highSpeed", 13}}));
  GameRun run(assets.root());
  run.ctx().Frames(2);
  auto riders = Riders(run);
  ASSERT_GE(riders.size(), 5u);
  for (AiController* rider : riders) {
    ASSERT_TRUE(rider->speedsDrawn());
    // Drawn from the level's speeds (half to one more), not from the rider prefab's 40 and 42.
    EXPECT_EQ(rider->slowSpeed, 7.0f);
    EXPECT_GE(rider->normalSpeed, 5.5f);
    EXPECT_LE(rider->normalSpeed, 12.0f);
    EXPECT_GE(rider->highSpeed, 6.5f);
    EXPECT_LE(rider->highSpeed, 14.0f);
  }
  EXPECT_FALSE(run.ctx().log().Contains("before the level's pace arrived"));
}

TEST(OpponentPace, SpeedsThatAreNoSpeedsAreNamedAndTheRidersKeepTheirOwn) {
  TempAssets assets;
  assets.LinkReal("Cycles");
  assets.Write("Levels/lvl1.json", LevelWithPace({{"slowSpeed", -3}, {"normalSpeed", 11}, {"highSpeed", 13}}));
  GameRun run(assets.root());
  run.ctx().Frames(2);
  EXPECT_TRUE(run.ctx().log().Contains("lvl1: opponent pace slow -3 normal 11 high 13 is not a set of speeds"));
  auto riders = Riders(run);
  ASSERT_FALSE(riders.empty());
  for (AiController* rider : riders) EXPECT_GE(rider->normalSpeed, 15.0f) << "drawn from the prefab's own";
}

TEST(OpponentPace, RidersThatHaveDrawnAlreadyKeepWhatTheyDrew) {
  fw::testing::TestContext ctx;
  auto* rider = ctx.SpawnWith<AiController>("rider");
  ctx.Frame();
  ASSERT_TRUE(rider->speedsDrawn());
  const float normal = rider->normalSpeed, high = rider->highSpeed;
  auto* pace = ctx.engine().world().CreateObject("late level")->AddComponent<OpponentPace>();
  (void)pace;
  EXPECT_EQ(rider->normalSpeed, normal);
  EXPECT_EQ(rider->highSpeed, high);
  EXPECT_TRUE(ctx.log().Contains("late level: 1 opponents drew their speeds before the level's pace arrived"));
}

}  // namespace
