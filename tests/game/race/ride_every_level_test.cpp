// Every authored level, ridden headless by the bot from the tap to the win.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <fmt/format.h>

#include "game/race/game_manager.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

using race_test::AuthoredLevels;

// One case per level, so the levels ride in parallel and a failure names its level.
class RideEveryLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(RideEveryLevelTest, TheBotWinsTheLevelAndTheLevelRisesByOne) {
  const int level = GetParam();
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  GameOptions o;
  o.prefs = {{std::string(PrefKeys::Level), level}};
  GameRun run(assets.root(), o);
  run.ctx().Frames(1);
  ASSERT_EQ(run.gm()->loadedLevelNumber(), level) << "the level did not load";
  ASSERT_TRUE(run.RideToWin(240)) << "not finished in 240 s";
  const RaceResult& r = RaceSession::Current();
  EXPECT_EQ(r.level, level);
  EXPECT_GT(r.finishTime, 10.0);
  EXPECT_GE(run.jumps(), 1) << "the bot took no ramp";
  EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), level + 1);
  EXPECT_EQ(run.Count("Level Increase"), 1);
  EXPECT_GE(run.Count("Finish Line Hit"), 1);
  EXPECT_EQ(run.Count(fmt::format("level_{}_win", level)), 1);
  EXPECT_EQ(run.Count(fmt::format("level_{}_winpanel_visit", level)), 1);
  RecordProperty(fmt::format("lvl{}_seconds", level), fmt::format("{:.1f}", r.finishTime));
}

// The levels are listed when the cases are registered: each file under assets/Levels is one case.
INSTANTIATE_TEST_SUITE_P(Authored, RideEveryLevelTest, ::testing::ValuesIn(AuthoredLevels()),
                         [](const ::testing::TestParamInfo<int>& info) { return "lvl" + std::to_string(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RideEveryLevelTest);

}  // namespace

namespace {

// Skill changes how the bot rides, not whether it can: a clumsy bot is slower on a forked level.
TEST(RideEveryLevel, SkillSetsThePaceOnAForkedLevel) {
  if (AuthoredLevels().size() < 3) GTEST_SKIP() << "needs the generated levels";
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  double times[2] = {0, 0};
  const float skills[2] = {0.15f, 1.0f};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(skills[i]);
    GameOptions o;
    o.prefs = {{std::string(PrefKeys::Level), 3}};
    GameRun run(assets.root(), o);
    ASSERT_TRUE(run.RideToWin(240, skills[i]));
    times[i] = RaceSession::Current().finishTime;
  }
  EXPECT_GT(times[0], times[1]);
}

}  // namespace

namespace {

// A weak device's physics step: the world steps 20 times a game second and the race still
// plays out; the bot wins the first level.
TEST(RideEveryLevel, TheBotWinsTheFirstLevelAtTwentyPhysicsStepsASecond) {
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  GameOptions o;
  o.prefs = {{std::string(PrefKeys::Level), 1}};
  GameRun run(assets.root(), o);
  run.ctx().Frames(1);
  run.engine().time().fixedDeltaTime = 0.05f;
  uint64_t steps = run.engine().time().fixedStepCount;
  run.ctx().Seconds(2);
  EXPECT_EQ(run.engine().time().fixedStepCount - steps, 40u);
  ASSERT_TRUE(run.RideToWin(240)) << "not finished in 240 s";
  EXPECT_EQ(RaceSession::Current().level, 1);
  EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), 2);
  EXPECT_GE(run.jumps(), 1) << "the bot took no ramp";
}

}  // namespace
