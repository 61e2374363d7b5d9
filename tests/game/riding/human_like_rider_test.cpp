// Every authored level ridden by a finger with a person's reaction time and wobble, which rides
// off the road once on the way and swerves away from the finish object once it has crossed the
// line: it is put back on the road, it still wins, a few seconds after the line at most, and the
// win is paid once.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <fmt/format.h>

#include "engine/prefs/preference_store.h"
#include "game/race/game_manager.h"
#include "game/race/pref_keys.h"
#include "game/riding/forward_character_mover.h"
#include "game/riding/human_like_rider.h"
#include "game/riding/road_keeper.h"
#include "../race/race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

using race_test::AuthoredLevels;

constexpr int kLevelsPerCase = 4;

// One case per few levels: a case rides its levels one after another.
class HumanLikeRiderTest : public ::testing::TestWithParam<int> {};

TEST_P(HumanLikeRiderTest, FinishesEveryLevelAfterLeavingTheRoadAndSwervingAwayFromTheFinishObject) {
  const std::vector<int> all = AuthoredLevels();
  const size_t first = static_cast<size_t>(GetParam()) * kLevelsPerCase;
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  for (size_t i = first; i < std::min(all.size(), first + kLevelsPerCase); ++i) {
    const int level = all[i];
    SCOPED_TRACE(fmt::format("level {}", level));
    GameOptions o;
    o.prefs = {{std::string(PrefKeys::Level), level}};
    o.seed = 100 + static_cast<uint64_t>(level);
    GameRun run(assets.root(), o);
    auto* finger = run.engine().world().CreateObject("Human-like Finger")->AddComponent<HumanLikeRider>();
    finger->swerveAfterLine = true;
    finger->leaveRoadAfter = 15.0f;
    double lineAt = -1, wonAt = -1;
    ASSERT_TRUE(run.RideUntilWon(300, &lineAt, &wonAt)) << "not finished in 300 s";
    ASSERT_GE(lineAt, 0);
    EXPECT_TRUE(finger->swerved());
    EXPECT_TRUE(finger->cameBack()) << "left the road and was not put back";
    EXPECT_LE(wonAt - lineAt, 3.5) << "the win came long after the line";
    EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), level + 1);
    EXPECT_EQ(run.Pref(std::string(PrefKeys::Cash)), 50) << "the win is paid once";
    EXPECT_FALSE(run.engine().prefs().HasKey(PrefKeys::WinCoinsOwed));
    EXPECT_EQ(run.Count(fmt::format("level_{}_win", level)), 1);
    auto* keeper = run.mover()->gameObject()->GetComponent<RoadKeeper>();
    RecordProperty(fmt::format("lvl{}", level),
                   fmt::format("finish {:.1f} s, line to win {:.2f} s, put back {}, bumps {}", wonAt, wonAt - lineAt,
                               keeper ? keeper->recoveries() : -1, run.mover()->bumps()));
  }
}

std::vector<int> Groups() {
  std::vector<int> groups;
  size_t n = AuthoredLevels().size();
  for (size_t g = 0; g * kLevelsPerCase < n; ++g) groups.push_back(static_cast<int>(g));
  return groups;
}

INSTANTIATE_TEST_SUITE_P(Authored, HumanLikeRiderTest, ::testing::ValuesIn(Groups()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::vector<int> all = AuthoredLevels();
                           size_t from = static_cast<size_t>(info.param) * kLevelsPerCase;
                           size_t to = std::min(all.size(), from + kLevelsPerCase) - 1;
                           return fmt::format("lvl{}to{}", all[from], all[to]);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HumanLikeRiderTest);

}  // namespace
