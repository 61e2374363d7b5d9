// The field: placement over the first half of the main track, the player's place, the
// ordinal, booster slowing and waiting for a main track with a length.
#include <gtest/gtest.h>

#include <optional>

#include "engine/ui/text.h"
#include "game/opponents/ai_brain.h"
#include "game/opponents/ai_controller.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"
#include "opponents_fixture.h"

using opponents_test::Follower;
using opponents_test::Straight;

namespace {

// The teens are the trap: 11, 12 and 13 take "th" although they end in 1, 2 and 3, and so do 111
// to 113, while 21 and 101 go back to "st". Zero and negative numbers come back bare, without a
// suffix.
TEST(AiBrainOrdinal, SuffixesFollowTheEnglishRules) {
  const std::pair<int, const char*> cases[] = {
      {1, "1st"},    {2, "2nd"},    {3, "3rd"},    {4, "4th"},     {10, "10th"},   {11, "11th"},
      {12, "12th"},  {13, "13th"},  {21, "21st"},  {22, "22nd"},   {23, "23rd"},   {101, "101st"},
      {111, "111th"}, {112, "112th"}, {113, "113th"}, {0, "0"},   {-3, "-3"},
  };
  for (auto& [n, text] : cases) EXPECT_EQ(AiBrain::GetOrdinal(n), text) << n;
}

// Eleven points 100 apart make a track of 1000 units. The field fills the first half, so five
// riders share 500 units and stand 100 apart.
TEST(AiBrainPlacement, FiveRidersOnAThousandUnitsStandAHundredApartWithinJitter) {
  fw::testing::TestContext ctx;
  auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 100.0f);
  auto* brain = ctx.SpawnWith<AiBrain>("brain");
  brain->splineComputer = main;
  std::vector<fw::SplineFollower*> riders;
  for (int i = 0; i < 5; ++i) {
    riders.push_back(Follower(ctx, nullptr));
    brain->splineFollowers.push_back(riders.back());
  }
  brain->AiRandomXOffset();
  brain->AiRandomZOffset();
  EXPECT_FLOAT_EQ(brain->zDifference, 100.0f);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The riders were made without a spline, so finding the main track here shows that the
    // placement assigned it.
    ASSERT_EQ(riders[i]->spline.Get(), main);
    double d = main->DistanceAtPercent(riders[i]->GetPercent());
    // Slot i starts at 100 * i, which puts the last rider at 400. The tolerance is the jitter of
    // 0.3 and a little for turning distance into percent and back.
    EXPECT_NEAR(d, 100.0 * i, 0.3 + 1e-4);
    EXPECT_LE(std::abs(riders[i]->motionOffset.x), brain->xRange);
    // The track runs along z at x = 0, so a rider's world x must equal its sideways offset. This
    // shows that the offset has reached the transform and is not just stored.
    EXPECT_NEAR(riders[i]->transform().position().x, riders[i]->motionOffset.x, 1e-3);
  }
  EXPECT_TRUE(ctx.log().Contains("splineLength: 1000"));
  EXPECT_TRUE(ctx.log().Contains("splineFollowers 4set at distance"));
}

// Four points give 300 units, and half of that over three entries is 50 each. The third rider
// therefore stands at 2 * 50 = 100. Were the empty entry left out of the count, the spacing would
// be 75 and the third rider would stand at 75.
TEST(AiBrainPlacement, AnEmptyEntryKeepsItsSlotInTheSpacing) {
  fw::testing::TestContext ctx;
  auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 4, 100.0f);  // 300 units
  auto* brain = ctx.SpawnWith<AiBrain>("brain");
  brain->splineComputer = main;
  auto* first = Follower(ctx, nullptr);
  auto* third = Follower(ctx, nullptr);
  brain->splineFollowers = {first, nullptr, third};
  brain->AiRandomXOffset();
  brain->AiRandomZOffset();
  EXPECT_FLOAT_EQ(brain->zDifference, 50.0f);
  EXPECT_NEAR(main->DistanceAtPercent(third->GetPercent()), 100.0, 0.3 + 1e-4);
  EXPECT_TRUE(ctx.log().Contains("splineFollowers 1set at distance"));
}

TEST(AiBrainPlacement, ARiderAtTheStartLineInThePlayersLaneStartsClearAhead) {
  fw::testing::TestContext ctx;
  auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 100.0f);
  auto* brain = ctx.SpawnWith<AiBrain>("brain");
  brain->splineComputer = main;
  const float offsets[] = {0.2f, -0.1f, 0.3f};
  for (float x : offsets) {
    brain->splineFollowers.push_back(Follower(ctx, nullptr));
    brain->splineFollowers.back()->SetSpline(main);
    brain->splineFollowers.back()->SetMotionOffset(glm::vec2(x, 0));
  }
  brain->AiRandomZOffset();
  // The first stands by the start line (within the jitter) in the player's lane, so it starts
  // clear ahead of the player's bicycle, in its lane.
  EXPECT_GE(main->DistanceAtPercent(brain->splineFollowers[0]->GetPercent()), 2.5);
  EXPECT_FLOAT_EQ(brain->splineFollowers[0]->motionOffset.x, 0.2f);
  // The others are far ahead: where they were put across the track stays.
  EXPECT_FLOAT_EQ(brain->splineFollowers[1]->motionOffset.x, -0.1f);
  EXPECT_FLOAT_EQ(brain->splineFollowers[2]->motionOffset.x, 0.3f);
}

// One field and the place expected from it: the rank is one more than the number of riders whose
// percent is greater than the player's.
struct RankCase {
  const char* name;
  std::vector<std::optional<double>> riders;  // percents; nullopt: an empty entry
  double player;
  int rank;
};

// With riders at 0.2 and 0.6 and the player at 0.5, one rider is ahead and the rank is 2. A rider
// level with the player does not push the player back, so two riders at exactly 0.5 still leave
// rank 1.
TEST(AiBrainRank, CountsOnlyRidersStrictlyAhead) {
  const RankCase cases[] = {
      {"alone ahead", {0.1, 0.2}, 0.5, 1},
      {"equal percent ranks ahead", {0.5, 0.5}, 0.5, 1},
      {"one ahead", {0.2, 0.6}, 0.5, 2},
      {"all ahead", {0.6, 0.7, 0.8}, 0.5, 4},
      {"empty entries skipped", {std::nullopt, 0.9, std::nullopt}, 0.5, 2},
      {"no riders at all", {}, 0.5, 1},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, so that no rider or brain of the case before is left in the
    // world.
    fw::testing::TestContext ctx;
    auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 10.0f);
    auto* brain = ctx.SpawnWith<AiBrain>("brain");
    auto* text = ctx.SpawnWith<fw::ui::Text>("rank");
    brain->splineComputer = main;
    brain->playerRankText = text;
    for (auto& p : c.riders) {
      if (!p) {
        brain->splineFollowers.push_back(nullptr);
        continue;
      }
      auto* f = Follower(ctx, main);
      f->SetPercent(*p);
      brain->splineFollowers.push_back(f);
    }
    fw::GameObject* player = ctx.Spawn("player");
    // The player stands 1.5 units beside the track, as it has no follower of its own here. Its
    // percent has to come from projecting its position onto the spline, and on a straight track
    // the sideways step must not change it.
    player->transform().SetPosition(main->EvaluatePosition(c.player) + glm::vec3(1.5f, 0, 0));
    brain->player = player;
    brain->UpdateRank(123.0f);
    EXPECT_EQ(brain->rank(), c.rank);
    EXPECT_EQ(text->text, AiBrain::GetOrdinal(c.rank));
    EXPECT_NEAR(brain->playerSample.percent, c.player, 1e-4);
  }
}

struct BranchRankCase {
  const char* name;
  bool onBranch;
  double riderPercent;  // along the spline the rider is on
  double player;        // along the main track
  int rank;
};

// A branch bulges out to the side between the main track's 30 and 70 (of 100) and is longer
// than that stretch, so its percents and the main track's disagree about who is ahead.
TEST(AiBrainRank, ARiderOnABranchCountsByWhereItIsAlongTheMainTrack) {
  const BranchRankCase cases[] = {
      // A third down the branch is near 43 on the main track: ahead of a player at 35.
      {"branch percent behind, track ahead", true, 0.33, 0.35, 2},
      // 80 % down the branch is near 62: behind a player at 70.
      {"branch percent ahead, track behind", true, 0.8, 0.70, 1},
      {"branch start is the split", true, 0.0, 0.31, 1},
      {"on the main track its percent counts", false, 0.5, 0.45, 2},
  };
  for (const BranchRankCase& c : cases) {
    SCOPED_TRACE(c.name);
    fw::testing::TestContext ctx;
    auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 10.0f);
    auto* branch = ctx.SpawnWith<fw::SplineComputer>("branch");
    branch->SetPoints(std::vector<glm::vec3>{{0, 0, 30}, {9, 0, 38}, {12, 0, 50}, {9, 0, 62}, {0, 0, 70}});
    branch->RebuildImmediate();
    auto* brain = ctx.SpawnWith<AiBrain>("brain");
    brain->splineComputer = main;
    auto* rider = Follower(ctx, c.onBranch ? branch : main);
    rider->SetMotionOffset(glm::vec2(-3.5f, 0.0f));
    rider->SetPercent(c.riderPercent);
    brain->splineFollowers = {rider};
    fw::GameObject* player = ctx.Spawn("player");
    player->transform().SetPosition(main->EvaluatePosition(c.player));
    brain->player = player;
    brain->UpdateRank(0);
    EXPECT_EQ(brain->rank(), c.rank);
    // The rider moving on is seen at the next refresh: nothing stale is kept.
    rider->SetPercent(1.0);
    brain->UpdateRank(0);
    EXPECT_EQ(brain->rank(), c.player < 0.7 || !c.onBranch ? 2 : 1);
  }
}

// Each booster divides a rider's speeds by something between 1.5 and 2. The first one takes a
// normal speed of 6 to between 3 and 4, and a high speed of 9 to between 4.5 and 6.
TEST(AiBrainBooster, EachBoosterSlowsTheFieldAgainAndEmptyEntriesAreSkipped) {
  fw::testing::TestContext ctx;
  auto* brain = ctx.SpawnWith<AiBrain>("brain");
  std::vector<AiController*> riders;
  for (int i = 0; i < 4; ++i) {
    riders.push_back(ctx.SpawnWith<AiController>("rider"));
    riders.back()->normalSpeed = 6;
    riders.back()->highSpeed = 9;
    brain->aiControllers.push_back(riders.back());
  }
  brain->aiControllers.push_back(nullptr);
  for (int booster = 0; booster < 2; ++booster) {
    // Taken anew for each booster, because the bounds apply to the speeds just before it and not
    // to the starting ones.
    std::vector<std::pair<float, float>> before;
    for (auto* r : riders) before.push_back({r->normalSpeed, r->highSpeed});
    brain->SetSpeedforBooster();
    for (size_t i = 0; i < riders.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "booster " << booster << " rider " << i);
      EXPECT_GE(riders[i]->normalSpeed, 0.5f * before[i].first - 1e-5f);
      EXPECT_LE(riders[i]->normalSpeed, before[i].first / 1.5f + 1e-5f);
      EXPECT_GE(riders[i]->highSpeed, 0.5f * before[i].second - 1e-5f);
      EXPECT_LE(riders[i]->highSpeed, before[i].second / 1.5f + 1e-5f);
      // The slow speed is not scaled, so it stays at 2 through both boosters.
      EXPECT_EQ(riders[i]->slowSpeed, 2.0f);
    }
  }
  // Two boosters compound: from 6 and 9 to at most two thirds of two thirds.
  for (auto* r : riders) {
    // Two thirds of two thirds is 4/9, so the limits are about 2.67 for the normal speed and 4 for
    // the high one.
    EXPECT_LE(r->normalSpeed, 6.0f * 4.0f / 9.0f + 1e-4f);
    EXPECT_LE(r->highSpeed, 9.0f * 4.0f / 9.0f + 1e-4f);
  }
  EXPECT_EQ(brain->boostersTaken(), 2);
}

// Puts a race controller in the static instance by hand, so that a test decides when its level
// arrives.
class AiBrainStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // A race controller that is not started: only its level reference is used.
    gm = ctx.SpawnWith<GameManager>("gm");
    gm->SetEnabled(false);
    GameManager::instance = gm;
  }
  // The static must be cleared here, since the controller it points to dies with the context right
  // after and later tests would find a dangling pointer.
  void TearDown() override { GameManager::instance = nullptr; }
  fw::testing::TestContext ctx;
  GameManager* gm = nullptr;
};

// Three stages: no level, a level whose track has no length, and a track with a length. Only the
// last may place the riders, as the spacing is a share of the length and would be zero before.
TEST_F(AiBrainStartUp, WaitsForTheLevelAndForAMainTrackWithALengthThenPlacesOnce) {
  auto* brain = ctx.SpawnWith<AiBrain>("brain");
  auto* rider = Follower(ctx, nullptr);
  brain->splineFollowers = {rider};
  ctx.Seconds(2.0);
  EXPECT_FALSE(brain->placed());
  EXPECT_TRUE(ctx.log().Contains("GameManager.instance.levelData: "));
  EXPECT_FALSE(ctx.log().Contains("levelData After"));

  // A level arrives whose main track has two points in the same place: no length.
  auto* level = ctx.SpawnWith<LevelData>("level");
  auto* main = Straight(ctx, "main", glm::vec3(0), glm::vec3(0, 0, 1), 2, 0.0f);
  level->splineComputer = main;
  gm->levelData = level;
  ctx.Seconds(5.0);
  EXPECT_TRUE(ctx.log().Contains("levelData After"));
  EXPECT_FALSE(brain->placed()) << "placed on a track without length";
  EXPECT_FALSE(ctx.log().Contains("splineLength"));
  uint64_t frames = ctx.time().frameCount;
  // Seven seconds of game time have passed by now, about 420 frames of a sixtieth each. A wait
  // that blocked inside a frame would never get here.
  EXPECT_GE(frames, 400u) << "the wait must not hold the frame loop";

  // The same spline gets a length of 200 in place, so the brain has to look at the track again and
  // not rely on what it saw when the level arrived.
  main->SetPoints(std::vector<glm::vec3>{glm::vec3(0), glm::vec3(0, 0, 200)});
  ctx.Seconds(1.5);
  EXPECT_TRUE(brain->placed());
  EXPECT_EQ(rider->spline.Get(), main);
  // The length is logged when the field is placed, so a single line means that it was not placed
  // again on later frames.
  EXPECT_EQ(ctx.log().Count("splineLength: "), 1u);
}

}  // namespace
