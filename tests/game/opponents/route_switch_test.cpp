// Route switching at forks: the random path, rejoining the main track, the carried overshoot
// and the nodes that only log or warn.
#include <gtest/gtest.h>

#include <map>

#include "game/opponents/route_switch.h"
#include "opponents_fixture.h"

using opponents_test::Follower;
using opponents_test::Node;
using opponents_test::Straight;

namespace {

constexpr ItemType kSplit = ItemType::SplitNode;
constexpr ItemType kMerge = ItemType::MergeNode;
constexpr ItemType kDefault = ItemType::Default;

// A main track along +z (11 points, 10 apart) with two branches leaving at its point 3 and
// rejoining at its point 7 (branches of 5 points, 10 apart, off to the sides).
struct Fork {
  explicit Fork(fw::testing::TestContext& ctx, bool mergeKnowsMain = true) {
    main = Straight(ctx, "Main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 10.0f);
    left = Straight(ctx, "Left", glm::vec3(0, 0, 30), glm::vec3(-0.3f, 0, 1), 5, 10.0f);
    right = Straight(ctx, "Right", glm::vec3(0, 0, 30), glm::vec3(0.3f, 0, 1), 5, 10.0f);
    split = Node(ctx, {{main, 3}, {left, 0}, {right, 0}}, &kSplit);
    if (mergeKnowsMain) merge = Node(ctx, {{main, 7}, {left, 4}, {right, 4}}, &kMerge);
    else merge = Node(ctx, {{left, 4}, {right, 4}}, &kMerge);
    rider = Follower(ctx, main);
    rs = rider->gameObject()->AddComponent<RouteSwitch>();
    rs->mainSpline = main;
    ctx.Frame();  // first frame: the switch finds the follower and listens
  }
  fw::SplineComputer *main, *left, *right;
  fw::SplineNode *split, *merge;
  fw::SplineFollower* rider;
  RouteSwitch* rs;
};

TEST(RouteSwitch, ASplitSendsRidersOntoEveryConnectedSplineIncludingTheMainOne) {
  fw::testing::TestContext ctx;
  Fork fork(ctx);
  std::map<std::string, int> taken;
  const int trials = 600;
  for (int i = 0; i < trials; ++i) {
    fork.rider->SetSpline(fork.main);
    fork.rider->SetDistance(29.0);
    fork.rider->followSpeed = 2.0;
    fork.rider->Follow(1.0);  // 2 units: past the split at 30
    taken[fork.rider->spline->gameObject()->name]++;
  }
  EXPECT_EQ(ctx.log().Count("Split node: choosing random path."), static_cast<size_t>(trials));
  for (const char* name : {"Main", "Left", "Right"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(taken[name], trials / 3 - 60);
    EXPECT_LT(taken[name], trials / 3 + 60);
  }
  EXPECT_EQ(fork.rs->choices().size(), static_cast<size_t>(trials));
}

struct OvershootCase {
  const char* name;
  double startDistance;  // on the spline the rider is on
  bool onBranch;         // starts on the left branch
  double step;           // distance of the one step
  double past;           // expected distance past the node on the new spline
};

TEST(RouteSwitch, TheDistancePastTheNodeIsCarriedOntoTheNewSpline) {
  const OvershootCase cases[] = {
      {"split mid-track", 29.8, false, 0.6, 0.4},
      // The merge sits on the branch's last point: the step ends there, the rest is carried.
      {"merge on the branch's last point", 39.8, true, 0.6, 0.4},
      {"merge reached exactly", 39.5, true, 0.5, 0.0},
  };
  for (const OvershootCase& c : cases) {
    SCOPED_TRACE(c.name);
    fw::testing::TestContext ctx;
    Fork fork(ctx);
    fw::SplineComputer* on = c.onBranch ? fork.left : fork.main;
    fork.rider->SetSpline(on);
    fork.rider->SetDistance(c.startDistance);
    fork.rider->followSpeed = c.step;
    fork.rider->Follow(1.0);
    fw::SplineComputer* now = fork.rider->spline.Get();
    auto* link = fork.split->FindConnection(now);
    if (c.onBranch) {
      ASSERT_EQ(now, fork.main);
      link = fork.merge->FindConnection(now);
      EXPECT_TRUE(ctx.log().Contains("Merge node: switching to main spline."));
      EXPECT_TRUE(ctx.log().Contains("Switched back to mainSpline at merge node."));
    }
    ASSERT_NE(link, nullptr);
    double nodeAt = now->DistanceAtPercent(now->GetPointPercent(link->pointIndex));
    EXPECT_NEAR(now->DistanceAtPercent(fork.rider->GetPercent()) - nodeAt, c.past, 1e-3);
  }
}

TEST(RouteSwitch, AMergeWithoutTheMainTrackWarnsAndLeavesTheRiderOnItsBranch) {
  fw::testing::TestContext ctx;
  Fork fork(ctx, /*mergeKnowsMain=*/false);
  fork.rider->SetSpline(fork.left);
  fork.rider->SetDistance(39.0);
  fork.rider->followSpeed = 2.0;
  fork.rider->Follow(1.0);
  EXPECT_TRUE(ctx.log().Contains("Could not find main spline connection at merge node."));
  EXPECT_FALSE(ctx.log().Contains("Switched back"));
  EXPECT_EQ(fork.rider->spline.Get(), fork.left);
  EXPECT_NEAR(fork.rider->GetPercent(), 1.0, 1e-9);
}

TEST(RouteSwitch, UntaggedNodesAreIgnoredOtherKindsLogAndOnlyTheFirstPassedNodeCounts) {
  fw::testing::TestContext ctx;
  auto* main = Straight(ctx, "Main", glm::vec3(0), glm::vec3(0, 0, 1), 11, 10.0f);
  auto* branch = Straight(ctx, "Branch", glm::vec3(0, 0, 20), glm::vec3(1, 0, 1), 3, 10.0f);
  Node(ctx, {{main, 1}, {branch, 2}}, nullptr);        // untagged
  Node(ctx, {{main, 3}}, &kDefault);                   // a plain node
  Node(ctx, {{main, 4}, {branch, 0}}, &kMerge);        // passed second in the same step: ignored
  auto* rider = Follower(ctx, main);
  auto* rs = rider->gameObject()->AddComponent<RouteSwitch>();
  rs->mainSpline = main;
  ctx.Frame();
  rider->followSpeed = 15.0;
  rider->Follow(1.0);  // 0 -> 15: passes the untagged node at 10
  EXPECT_FALSE(ctx.log().Contains("node"));
  rider->Follow(1.0);  // 15 -> 30: passes the plain node at 30 only
  rider->Follow(1.0);  // 30 -> 45: passes the merge at 40
  rider->SetDistance(25.0);
  rider->followSpeed = 20.0;
  rider->Follow(1.0);  // 25 -> 45: passes the plain node (30) and the merge (40) in one step
  EXPECT_EQ(ctx.log().Count("Default node."), 2u);
  EXPECT_EQ(ctx.log().Count("Merge node: switching to main spline."), 1u);
}

}  // namespace
