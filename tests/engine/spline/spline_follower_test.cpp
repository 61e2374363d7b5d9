/*
 * Moves a SplineFollower along SplineComputer curves and checks its position, facing, percent and
 * node events. The fixture puts a follower with automatic following off on a straight spline; a
 * test then places it, sets followSpeed and calls Follow with a time. Since that spline is 1000
 * units long, a distance divided by 1000 is the expected percent. Listeners on onNode run inside
 * Follow, after the follower has moved, which lets the rerouting tests measure the overshoot and
 * switch splines there. The last two tests build a new context for each case and use their own
 * splines.
 */
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "engine/spline/spline_node.h"
#include "support/test_context.h"

using fw::SplineComputer;
using fw::SplineDirection;
using fw::SplineFollower;
using fw::SplineNode;

namespace {

// A straight 1000-unit main spline along +Z with a point every 100 units (point i at percent
// i / 10), and a follower on it that does not move by itself.
class FollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<glm::vec3> pts;
    for (int i = 0; i <= 10; ++i) pts.emplace_back(0, 0, 100 * i);
    main = ctx.SpawnWith<SplineComputer>("main");
    main->SetPoints(pts);
    follower = ctx.SpawnWith<SplineFollower>("rider");
    follower->follow = false;
    follower->SetSpline(main);
  }

  SplineNode* NodeAt(const char* name, int point) {
    auto* node = ctx.SpawnWith<SplineNode>(name);
    node->AddConnection(main, point);
    return node;
  }

  // Records every node event as the list of passed point indices.
  std::vector<std::vector<int>>& Record() {
    // Call Record once per test: listeners with the same owner add up, so a second call would
    // record events twice. A step over two nodes adds one inner list, such as {3, 5}.
    follower->onNode.AddListener(follower, [this](const SplineFollower::NodeList& passed) {
      std::vector<int> points;
      for (const auto& link : passed) points.push_back(link.pointIndex);
      events.push_back(points);
    });
    return events;
  }

  fw::testing::TestContext ctx;
  SplineComputer* main = nullptr;
  SplineFollower* follower = nullptr;
  std::vector<std::vector<int>> events;
};

double Z(const SplineFollower* f) { return f->transform().position().z; }

}  // namespace

TEST_F(FollowerTest, FollowStepMovesBySpeedTimesTimeAndFacesTheWayOfTravel) {
  follower->followSpeed = 50;
  follower->Follow(2.0);
  EXPECT_NEAR(follower->GetPercent(), 0.1, 1e-9);
  EXPECT_NEAR(Z(follower), 100.0, 1e-3);
  EXPECT_NEAR(follower->transform().forward().z, 1.0f, 1e-5f);
  EXPECT_EQ(follower->direction(), SplineDirection::Forward);

  follower->followSpeed = -25;
  follower->Follow(1.0);
  EXPECT_NEAR(Z(follower), 75.0, 1e-3);
  EXPECT_EQ(follower->direction(), SplineDirection::Backward);
  EXPECT_NEAR(follower->transform().forward().z, -1.0f, 1e-5f);
  // The turn is about the up axis: forward flips from +Z to -Z while up stays +Y, so the follower
  // does not end upside down.
  EXPECT_NEAR(follower->transform().up().y, 1.0f, 1e-5f);
  EXPECT_NEAR(follower->result().percent, 0.075, 1e-9);
}

TEST_F(FollowerTest, FollowsByItselfInTheChosenUpdate) {
  struct Case {
    bool follow;
    SplineFollower::UpdateMethod method;
    double expectZ;
  };
  for (const Case& c : {Case{true, SplineFollower::UpdateMethod::Update, 60.0},
                        Case{true, SplineFollower::UpdateMethod::FixedUpdate, 60.0},
                        Case{false, SplineFollower::UpdateMethod::Update, 0.0}}) {
    SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.follow);
    // The cases share one follower, so it goes back to the start first; otherwise the second case
    // would begin near z = 60.
    follower->SetPercent(0.0);
    follower->follow = c.follow;
    follower->updateMethod = c.method;
    follower->followSpeed = 60;
    ctx.Seconds(1.0);
    // Within one frame or step of the exact distance.
    EXPECT_NEAR(Z(follower), c.expectZ, 1.5);
  }
}

// 950 + 100 overshoots the end by 50: Clamp stops at 1000, Loop comes out at 50 and PingPong folds
// back to 950. From 50 by -100 the same happens at the start, giving 0, 950 and 50.
TEST_F(FollowerTest, EndsClampLoopOrPingPong) {
  struct Case {
    SplineFollower::WrapMode mode;
    double startZ, step, endZ;
    bool reversed;
  };
  const Case cases[] = {
      {SplineFollower::WrapMode::Clamp, 950, 100, 1000, false},
      {SplineFollower::WrapMode::Clamp, 50, -100, 0, false},
      {SplineFollower::WrapMode::Loop, 950, 100, 50, false},
      {SplineFollower::WrapMode::Loop, 50, -100, 950, false},
      {SplineFollower::WrapMode::PingPong, 950, 100, 950, true},
      {SplineFollower::WrapMode::PingPong, 50, -100, 50, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " from " << c.startZ << " by " << c.step);
    follower->wrapMode = c.mode;
    follower->SetDistance(c.startZ);
    follower->followSpeed = c.step;
    follower->Follow(1.0);
    EXPECT_NEAR(Z(follower), c.endZ, 1e-3);
    // A bounce is kept by negating followSpeed itself, so the next Follow goes on away from the
    // end. Clamp and Loop leave the speed as it was set.
    EXPECT_EQ(follower->followSpeed, c.reversed ? -c.step : c.step);
  }
}

// With a clip range, percent 0 to 1 spans just that part of the spline: 0.2 + 0.5 * (0.6 - 0.2) =
// 0.4 of the whole, so z = 400. Distances count from the clip start too, so distance 0 is z = 200.
TEST_F(FollowerTest, ClipRangeLimitsTheFollowerAndScalesItsPercent) {
  follower->clipFrom = 0.2;
  follower->clipTo = 0.6;
  follower->SetPercent(0.5);
  EXPECT_NEAR(follower->GetUnclippedPercent(), 0.4, 1e-12);
  EXPECT_NEAR(Z(follower), 400.0, 1e-3);
  // A 1000-unit step from z = 400 would pass the end of the spline itself, yet it stops at the
  // clip end, z = 600, where the clipped percent reads 1.
  follower->followSpeed = 1000;
  follower->Follow(1.0);
  EXPECT_NEAR(follower->GetPercent(), 1.0, 1e-12);
  EXPECT_NEAR(Z(follower), 600.0, 1e-3);
  follower->SetDistance(0.0);
  EXPECT_NEAR(Z(follower), 200.0, 1e-3);
}

TEST_F(FollowerTest, SetDistancePlacesFromTheStartAndClampsAtTheEnds) {
  for (auto [d, z] : {std::pair{400.0, 400.0}, {-0.3, 0.0}, {99.7, 99.7}, {1200.0, 1000.0}}) {
    follower->SetDistance(d);
    EXPECT_NEAR(Z(follower), z, 1e-3) << d;
  }
}

TEST_F(FollowerTest, MotionOffsetShiftsAlongTheSplineFrame) {
  follower->SetDistance(300);
  // The offset's x goes along the spline's right and its y along up. On this straight spline these
  // are +X and +Y, so the follower stands at (2, 1, 300).
  follower->SetMotionOffset({2.0f, 1.0f});
  glm::vec3 p = follower->transform().position();
  EXPECT_NEAR(p.x, 2.0f, 1e-4f);
  EXPECT_NEAR(p.y, 1.0f, 1e-4f);
  EXPECT_NEAR(p.z, 300.0f, 1e-3f);
  // The offset stays sideways to the road while the follower moves, also on a bend.
  std::vector<glm::vec3> arc;
  for (int i = 0; i < 7; ++i) {
    float a = glm::half_pi<float>() * static_cast<float>(i) / 6.0f;
    arc.emplace_back(100.0f * std::sin(a), 0.0f, 100.0f * std::cos(a));
  }
  auto* bend = ctx.SpawnWith<SplineComputer>("bend");
  bend->SetPoints(arc);
  follower->SetSpline(bend);
  follower->followSpeed = 30;
  follower->Follow(1.0);
  // The result is the sample on the spline without the offset, so its difference from the
  // transform is the offset alone. Its parts along right, up and forward must be 2, 1 and 0
  // whichever way the bend points.
  fw::SplineSample on = follower->result();
  glm::vec3 delta = follower->transform().position() - on.position;
  EXPECT_NEAR(glm::dot(delta, on.right), 2.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(delta, on.up), 1.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(delta, on.forward), 0.0f, 1e-3f);
}

// A step counts a node at its end but not one at its start: 250 to 300 reports point 3, and 300 to
// 350 does not. A follower that stops on a node and goes on thus reports it once. Points come in
// the order of travel, so 550 to 250 gives {5, 3}.
TEST_F(FollowerTest, ReportsNodesPassedInEitherDirection) {
  NodeAt("n3", 3);
  NodeAt("n5", 5);
  Record();
  struct Case {
    const char* name;
    double startZ, step;
    std::vector<int> passed;  // empty: no event
  };
  const Case cases[] = {
      {"forward over one", 250, 100, {3}},
      {"backward over one", 350, -100, {3}},
      {"forward over two", 250, 300, {3, 5}},
      {"backward over two", 550, -300, {5, 3}},
      {"between nodes", 310, 100, {}},
      {"landing on a node", 250, 50, {3}},
      {"leaving the node it stands on", 300, 50, {}},
      {"clamped at the end", 990, 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetDistance fires no event by default, so after this clear an event can come just from the
    // Follow below.
    events.clear();
    follower->SetDistance(c.startZ);
    follower->followSpeed = c.step;
    follower->Follow(1.0);
    if (c.passed.empty()) EXPECT_TRUE(events.empty());
    else EXPECT_EQ(events, std::vector<std::vector<int>>{c.passed});
  }
}

TEST_F(FollowerTest, NodeEventsCarryTheNodeAndOnlyWhenAskedForOnSetPercent) {
  auto* n3 = NodeAt("n3", 3);
  Record();
  SplineNode* seen = nullptr;
  follower->onNode.AddListener(follower, [&](const SplineFollower::NodeList& passed) { seen = passed[0].node.Get(); });

  follower->SetPercent(0.25);
  follower->SetPercent(0.6);
  follower->SetDistance(100);
  EXPECT_TRUE(events.empty());

  // The last argument asks for events. The jump from z = 100 to 600 crosses point 3, and the jump
  // back below crosses it again for the second event.
  follower->SetPercent(0.6, false, true);
  EXPECT_EQ(events, std::vector<std::vector<int>>{{3}});
  EXPECT_EQ(seen, n3);
  follower->SetDistance(100, true);
  EXPECT_EQ(events.size(), 2u);
}

// The owner sets how long a listener lasts: once it is destroyed, the listener is not called again
// and leaves the count. A null owner ties the listener to nothing, so that one runs on both
// passes.
TEST_F(FollowerTest, ListenersOfDestroyedOwnersAreDropped) {
  NodeAt("n3", 3);
  auto* listener = ctx.Spawn("listener");
  int calls = 0, ownerless = 0;
  follower->onNode.AddListener(listener, [&](const SplineFollower::NodeList&) { ++calls; });
  follower->onNode.AddListener(nullptr, [&](const SplineFollower::NodeList&) { ++ownerless; });
  follower->SetDistance(250);
  follower->followSpeed = 100;
  follower->Follow(1.0);
  EXPECT_EQ(calls, 1);

  ctx.world().Destroy(listener);
  ctx.Frame();
  follower->SetDistance(250);
  follower->Follow(1.0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ownerless, 2);
  EXPECT_EQ(follower->onNode.listenerCount(), 1u);
}

// The way opponents change route at a fork: on the node event, measure how far the follower
// has gone past the node, switch to the other spline and carry that distance over.
TEST_F(FollowerTest, ListenerCanRerouteAtANodeWithoutAJump) {
  auto* branch = ctx.SpawnWith<SplineComputer>("branch");
  branch->SetPoints({{0, 0, 500}, {30, 0, 540}, {60, 0, 600}, {60, 0, 700}});
  auto* fork = ctx.SpawnWith<SplineNode>("fork");
  fork->AddConnection(main, 5);
  fork->AddConnection(branch, 0);

  follower->onNode.AddListener(follower, [&](const SplineFollower::NodeList& passed) {
    // The old spline must be read before SetSpline replaces it. The step below goes from 499.8 to
    // 500.4, so the follower is at percent 0.5004, the node at 5 / 10 = 0.5, and the overshoot is
    // 0.4.
    SplineComputer* from = follower->spline.Get();
    const auto& link = passed.front();
    double nodePercent = static_cast<double>(link.pointIndex) / (from->PointCount() - 1);
    double overshoot = from->CalculateLength(nodePercent, follower->GetUnclippedPercent());
    const SplineNode::Connection* to = link.node->FindConnection(branch);
    // ASSERT leaves just this lambda; the test body runs on and then fails at its check of the
    // spline.
    ASSERT_NE(to, nullptr);
    follower->SetSpline(branch);
    // Rebuilding at once makes the branch's percents and lengths current before the next two lines
    // read them, without waiting for a frame.
    branch->RebuildImmediate();
    double start = branch->GetPointPercent(to->pointIndex);
    follower->SetPercent(branch->Travel(start, overshoot, follower->direction()));
  });

  follower->SetDistance(499.8);
  follower->followSpeed = 0.6;
  follower->Follow(1.0);
  EXPECT_EQ(follower->spline.Get(), branch);
  EXPECT_NEAR(branch->CalculateLength(0.0, follower->GetUnclippedPercent()), 0.4, 1e-4);
  EXPECT_LT(glm::distance(follower->transform().position(), glm::vec3(0, 0, 500)), 0.41f);
}

// Opponents are paced by their follow speed, so a follower must cover the same distance every
// frame wherever it is on the curve, between evenly or unevenly spaced points alike.
TEST(FollowerSpeed, DistancePerFrameIsTheFollowSpeedAlongTheWholeCurve) {
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
  };
  const Case cases[] = {
      {"even, winding", {{0, 0, 0}, {20, 0, 20}, {0, 0, 40}, {-20, 2, 60}, {0, 0, 80}, {20, 0, 100}}},
      {"uneven, winding", {{0, 0, 0}, {3, 0, 4}, {0, 0, 40}, {-25, 1, 48}, {-26, 0, 50}, {10, 0, 100}}},
      {"uneven, straight", {{0, 0, 0}, {0, 0, 2}, {0, 0, 60}, {0, 0, 63}, {0, 0, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::testing::TestContext ctx;
    auto* s = ctx.SpawnWith<SplineComputer>("track");
    s->SetPoints(c.points);
    auto* f = ctx.SpawnWith<SplineFollower>("rider");
    f->follow = false;
    f->SetSpline(s);
    f->followSpeed = 6.0;
    const double dt = 1.0 / 60.0, step = f->followSpeed * dt;
    double lo = 1e9, hi = 0;
    glm::vec3 last = f->transform().position();
    // The loop ends when the percent reaches 1, so it needs a follower that stops at the end of
    // the spline instead of wrapping. The step that arrives there may be cut short and is left out
    // of the ratios.
    while (f->GetPercent() < 1.0) {
      f->Follow(dt);
      glm::vec3 now = f->transform().position();
      // The chord of a 0.1-unit step is its arc length to well under 0.1 % on these bends.
      if (f->GetPercent() < 1.0) {
        double ratio = glm::distance(now, last) / step;
        lo = std::min(lo, ratio);
        hi = std::max(hi, ratio);
      }
      last = now;
    }
    EXPECT_GT(lo, 0.99);
    EXPECT_LT(hi, 1.01);
    // Distances at percents agree with the positions the follower was shown at.
    for (double p : {0.13, 0.5, 0.77}) {
      double d = s->DistanceAtPercent(p);
      EXPECT_NEAR(s->PercentAtDistance(d), p, 1e-7);
      EXPECT_NEAR(s->CalculateLength(p, s->Travel(p, 0.1)), 0.1, 1e-6);
    }
  }
}

// Route switching on bends, both ways: the distance a step carries a rider past a node, measured
// on the spline it leaves, is the distance it is placed past the node on the spline it joins.
TEST(FollowerSpeed, OvershootAtANodeCarriesOverOnCurvedSplinesInEitherDirection) {
  struct Case {
    const char* name;
    bool startOnBranch;
    double speed;
  };
  const Case cases[] = {{"forward onto the branch", false, 0.6}, {"backward onto the main spline", true, -0.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::testing::TestContext ctx;
    auto* main = ctx.SpawnWith<SplineComputer>("main");
    main->SetPoints({{0, 0, 0}, {10, 0, 15}, {5, 0, 30}, {-8, 0, 42}, {-20, 1, 50}, {-30, 0, 65}});
    auto* branch = ctx.SpawnWith<SplineComputer>("branch");
    branch->SetPoints({{-16, 0, 36}, {-8, 0, 42}, {2, 0, 47}, {4, 0, 60}, {-6, 0, 75}});
    auto* fork = ctx.SpawnWith<SplineNode>("fork");
    fork->AddConnection(main, 3);
    fork->AddConnection(branch, 1);
    auto* f = ctx.SpawnWith<SplineFollower>("rider");
    f->follow = false;
    SplineComputer* from = c.startOnBranch ? branch : main;
    SplineComputer* to = c.startOnBranch ? main : branch;
    f->SetSpline(from);
    f->followSpeed = c.speed;
    // Stays -1 if the listener does not run, so the check for 0.4 cannot pass by accident.
    double carried = -1;
    f->onNode.AddListener(f, [&](const SplineFollower::NodeList& passed) {
      const auto& link = passed.front();
      SplineComputer* on = f->spline.Get();
      // Measured before SetSpline, while the percent still belongs to the spline being left. The
      // length is positive in both directions, so Travel below has to be given the direction as
      // well.
      carried = on->CalculateLength(on->GetPointPercent(link.pointIndex), f->GetUnclippedPercent());
      const SplineNode::Connection* next = link.node->FindConnection(to);
      f->SetSpline(to);
      to->RebuildImmediate();
      f->SetPercent(to->Travel(to->GetPointPercent(next->pointIndex), carried, f->direction()));
    });
    // Both splines share the point (-8, 0, 42), main as its point 3 and branch as its point 1. The
    // rider starts 0.2 short of it, seen in its direction of travel, and moves 0.6, which leaves
    // 0.4 beyond it.
    const double nodeAt = from->DistanceAtPercent(from->GetPointPercent(c.startOnBranch ? 1 : 3));
    f->SetDistance(nodeAt + (c.speed > 0 ? -0.2 : 0.2));
    f->Follow(1.0);
    ASSERT_EQ(f->spline.Get(), to);
    EXPECT_NEAR(carried, 0.4, 1e-6);
    const double joinAt = to->GetPointPercent(c.startOnBranch ? 3 : 1);
    EXPECT_NEAR(to->CalculateLength(joinAt, f->GetUnclippedPercent()), 0.4, 1e-6);
    // A length has no sign, so the side is checked apart: backward travel must end at a lower
    // percent than the node.
    EXPECT_EQ(f->GetUnclippedPercent() < joinAt, c.speed < 0) << "on the far side of the node";
    EXPECT_NEAR(glm::distance(f->transform().position(), glm::vec3(-8, 0, 42)), 0.4f, 2e-3f);
  }
}
