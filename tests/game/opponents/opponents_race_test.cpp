// The field in a whole race: the bot rides a forked level with the opponents, and the
// simulator repeats a race exactly from its seed.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/opponents/ai_brain.h"
#include "game/opponents/race_simulator.h"
#include "game/race/game_manager.h"
#include "game/race/player_no.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/race/race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

TEST(OpponentsRace, OnAForkedLevelRidersBranchAndRejoinAndThePlaceChangesToAFinalRank) {
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  GameOptions o;
  o.prefs = {{std::string(PrefKeys::Level), 3}};  // one fork: a branch off the main track and back
  GameRun run(assets.root(), o);
  run.ctx().Frames(1);
  ASSERT_TRUE(run.RideToWin(200));
  auto& log = run.ctx().log();
  EXPECT_TRUE(log.Contains("Split node: choosing random path."));
  EXPECT_TRUE(log.Contains("Switched back to mainSpline at merge node."));
  EXPECT_TRUE(log.Contains("splineFollowers 5set at distance"));
  EXPECT_GE(log.Count("player rank: "), 3u) << "the shown place should change during the race";
  AiBrain* brain = AiBrain::instance.Get();
  ASSERT_NE(brain, nullptr);
  ASSERT_NE(brain->playerRankText.Get(), nullptr);
  EXPECT_EQ(brain->playerRankText->text, AiBrain::GetOrdinal(brain->rank()));
  EXPECT_EQ(RaceSession::Current().rank, brain->rank());
  EXPECT_GE(RaceSession::Current().rank, 1);
}

// The scene has a rank text in its fallback panel and one in the front end's gameplay screen:
// the one on screen is the one that follows the race.
TEST(OpponentsRace, TheRankOnScreenFollowsThePlace) {
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  GameOptions o;
  o.prefs = {{std::string(PrefKeys::Level), 1}};
  GameRun run(assets.root(), o);
  run.ctx().Frames(1);
  EXPECT_FALSE(run.RideToWin(25)) << "the race is meant to be under way, not over";
  AiBrain* brain = AiBrain::instance.Get();
  ASSERT_NE(brain, nullptr);
  ASSERT_GT(brain->rank(), 1) << "early in the race the field is still ahead";
  int shown = 0;
  for (PlayerNo* holder : run.engine().world().FindObjectsOfType<PlayerNo>(true)) {
    fw::ui::Text* text = holder->playerRank.Get();
    if (!text || !text->gameObject()->activeInHierarchy()) continue;
    ++shown;
    EXPECT_EQ(text->text, AiBrain::GetOrdinal(brain->rank())) << holder->gameObject()->name;
  }
  EXPECT_EQ(shown, 1);
}

TEST(RaceSimulator, TheSameSeedGivesTheSameRowAndAnotherSeedAnotherRace) {
  const SkillPreset* weak = SkillPreset::Find("weak");
  ASSERT_NE(weak, nullptr);
  SimulatedRace a = RaceSimulator::RunRace(FW_ASSETS_DIR, 1, *weak, 3);
  SimulatedRace b = RaceSimulator::RunRace(FW_ASSETS_DIR, 1, *weak, 3);
  SimulatedRace c = RaceSimulator::RunRace(FW_ASSETS_DIR, 1, *weak, 4);
  ASSERT_TRUE(a.finished);
  EXPECT_EQ(a.CsvRow(), b.CsvRow());
  EXPECT_NE(a.CsvRow(), c.CsvRow());
  EXPECT_EQ(a.branches.size(), 6u);
  EXPECT_GE(a.ranks.size(), static_cast<size_t>(a.finishTime));
  EXPECT_EQ(a.boosters, 0);
}

// Races spread over worker processes come back in task order: the table is byte for byte the
// one of a single process, however the workers divide the races and whenever they finish.
TEST(RaceSimulator, TheTableOfParallelWorkersIsTheTableOfOneProcess) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("fw_sim_" + std::to_string(::getpid()));
  auto tableWith = [&](int jobs) {
    SimulationRequest request;
    request.assetsDir = FW_ASSETS_DIR;
    request.levels = {1, 2};
    request.skills = {"weak", "perfect"};
    request.seeds = 2;
    request.outDir = (root / std::to_string(jobs)).string();
    request.jobs = jobs;
    EXPECT_EQ(RaceSimulator::Run(request), 0) << jobs;
    std::ifstream in(fs::path(request.outDir) / "races.csv", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string one = tableWith(1);
  ASSERT_EQ(std::count(one.begin(), one.end(), '\n'), 9);  // the header and eight races
  EXPECT_EQ(tableWith(3), one);
  EXPECT_EQ(tableWith(8), one);
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(RaceSimulator, LevelAndSkillListsAreReadOrRefusedWithTheirName) {
  auto levels = RaceSimulator::ParseLevels("1-3,7, 9-10");
  ASSERT_TRUE(levels.ok());
  EXPECT_EQ(levels.value(), (std::vector<int>{1, 2, 3, 7, 9, 10}));
  for (const char* bad : {"", "0", "3-1", "a-b", "1-", "-4", "1,,2", "99999999"}) {
    auto r = RaceSimulator::ParseLevels(bad);
    EXPECT_FALSE(r.ok()) << bad;
  }
  EXPECT_TRUE(RaceSimulator::ParseSkills("perfect,average,weak").ok());
  auto skills = RaceSimulator::ParseSkills("average,pro");
  ASSERT_FALSE(skills.ok());
  EXPECT_NE(skills.error().find("\"pro\""), std::string::npos);
}

}  // namespace
