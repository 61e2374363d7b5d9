// The field in a whole race: the bot rides a forked level with the opponents, and the
// simulator repeats a race exactly from its seed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/frontend/ui_manager.h"
#include "game/opponents/ai_brain.h"
#include "game/opponents/ai_controller.h"
#include "game/opponents/race_simulator.h"
#include "game/race/boosters_manager.h"
#include "game/race/game_manager.h"
#include "game/race/player_no.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/race/race_test_support.h"
#include "support/temp_cleanup.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

// Rides a whole race on the real level 3 and reads the log for both halves of a detour, leaving at
// the split and returning at the merge. A rider that branched but never came back would fail the
// second check.
TEST(OpponentsRace, OnAForkedLevelRidersBranchAndRejoinAndThePlaceChangesToAFinalRank) {
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  GameOptions o;
  o.prefs = {{std::string(PrefKeys::Level), 3}};  // one fork: a branch off the main track and back
  GameRun run(assets.root(), o);
  // The race controller loads the level on its first frame, so the ride can only begin after one.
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
  // At the finish the shown text, the brain's rank and the race session must all hold the same
  // place, since they are stored separately.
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
  // Holders on inactive objects are listed too, and the loop then leaves out those whose text is
  // hidden.
  for (PlayerNo* holder : run.engine().world().FindObjectsOfType<PlayerNo>(true)) {
    fw::ui::Text* text = holder->playerRank.Get();
    if (!text || !text->gameObject()->activeInHierarchy()) continue;
    ++shown;
    EXPECT_EQ(text->text, AiBrain::GetOrdinal(brain->rank())) << holder->gameObject()->name;
  }
  // Without this count the test would pass with no text on screen at all, as the loop would then
  // compare nothing.
  EXPECT_EQ(shown, 1);
}

// In the menu the field stands where it was placed, however long the player waits; the tap
// sets it riding; the booster's reward slows every rider of it, through the real scene's calls.
TEST(OpponentsRace, TheFieldWaitsForTheTapAndTheBoosterRewardSlowsEveryRider) {
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  GameOptions o;
  o.prefs = {{std::string(PrefKeys::Level), 1}};
  GameRun run(assets.root(), o);
  run.ctx().Seconds(3);  // the field is placed once the level's track has a length
  ASSERT_TRUE(run.ctx().log().Contains("splineFollowers 0set at distance"));
  AiBrain* brain = AiBrain::instance.Get();
  ASSERT_NE(brain, nullptr);
  std::vector<AiController*> field;
  for (auto& ref : brain->aiControllers)
    if (AiController* c = ref.Get()) field.push_back(c);
  ASSERT_GE(field.size(), 3u);
  auto positions = [&] {
    std::vector<glm::vec3> at;
    for (AiController* c : field) at.push_back(c->transform().position());
    return at;
  };

  const std::vector<glm::vec3> placed = positions();
  run.ctx().Seconds(5);
  EXPECT_EQ(positions(), placed) << "the field rode off before the tap";

  auto* ui = run.engine().world().FindObjectOfType<UIManager>();
  ASSERT_NE(ui, nullptr);
  ui->Gameplay();  // the tap to start
  run.ctx().Seconds(3);
  const std::vector<glm::vec3> riding = positions();
  for (size_t i = 0; i < field.size(); ++i)
    EXPECT_GT(glm::distance(riding[i], placed[i]), 5.0f) << field[i]->gameObject()->name << " did not ride";

  auto* boosters = run.engine().world().FindObjectOfType<BoostersManager>();
  ASSERT_NE(boosters, nullptr);
  std::vector<std::pair<float, float>> before;
  for (AiController* c : field) before.push_back({c->normalSpeed, c->highSpeed});
  boosters->MakeCallbacks(1).onRewardGranted();
  for (size_t i = 0; i < field.size(); ++i) {
    SCOPED_TRACE(field[i]->gameObject()->name);
    // A booster draws from [half, two thirds] of what the rider had: always less.
    EXPECT_LT(field[i]->normalSpeed, before[i].first);
    EXPECT_LT(field[i]->highSpeed, before[i].second);
    EXPECT_GE(field[i]->normalSpeed, 0.5f * before[i].first);
  }
}

// Whole rows are compared, so a difference in any column between two runs of seed 3 fails the
// test. Seed 4 must give another row, or the seed would have no effect.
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
  // At least one rank for each full second of the race: a finish at 41.7 seconds needs 41 entries
  // or more.
  EXPECT_GE(a.ranks.size(), static_cast<size_t>(a.finishTime));
  EXPECT_EQ(a.boosters, 0);
}

// Races spread over worker processes come back in task order: the table is byte for byte the
// one of a single process, however the workers divide the races and whenever they finish.
TEST(RaceSimulator, TheTableOfParallelWorkersIsTheTableOfOneProcess) {
  namespace fs = std::filesystem;
  fs::path root = fw::testing::TestScratchDir();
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
}

// Ranges include both ends, and a blank after a comma is accepted. Refused are an empty list,
// zero, a range that runs backwards, letters, an open end, a negative number, an empty entry and a
// number that is too large.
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
  // One unknown name refuses the whole list although "average" is known, and the error quotes the
  // name that was wrong.
  EXPECT_NE(skills.error().find("\"pro\""), std::string::npos);
}

}  // namespace
