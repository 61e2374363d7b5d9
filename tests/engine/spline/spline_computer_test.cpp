/*
 * Checks splines built from control points: length, evaluation, projection, travel by distance,
 * object space, closing and rebuilding, then the same component loaded from scene JSON together
 * with nodes and followers. Positions along a spline are percents from 0 to 1, and most expected
 * values come from straight lines or a quarter circle whose answers can be worked out by hand.
 * Queries directly follow the edits they depend on, so a spline has to bring itself up to date
 * without being told. The last test feeds in malformed points and expects the load to fail with a
 * telling message.
 */
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "engine/spline/spline_node.h"
#include "support/test_context.h"

using fw::SplineComputer;
using fw::SplineDirection;

namespace {

// Spawns a new object on every call, so one context can hold several splines side by side.
fw::SplineComputer* MakeSpline(fw::testing::TestContext& ctx, const std::vector<glm::vec3>& points) {
  auto* s = ctx.SpawnWith<SplineComputer>("spline");
  s->SetPoints(points);
  return s;
}

// A quarter circle of radius 100 around the origin, in the XZ plane.
std::vector<glm::vec3> Arc(int count) {
  std::vector<glm::vec3> pts;
  for (int i = 0; i < count; ++i) {
    // Dividing by count - 1 puts a point on both ends of the arc, so count must be at least 2.
    // With 5 points the step is 22.5 degrees, and index 2 sits at 45 degrees, about (70.7, 0,
    // 70.7).
    float a = glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(count - 1);
    // The arc runs from (0, 0, 100) to (100, 0, 0), so x grows while z falls.
    pts.emplace_back(100.0f * std::sin(a), 0.0f, 100.0f * std::cos(a));
  }
  return pts;
}

// The tolerance applies to each axis separately, not to the distance. Failures are reported at
// these lines, so callers that loop add a SCOPED_TRACE to tell which case broke.
void ExpectVec(const glm::vec3& got, const glm::vec3& want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST(SplineComputer, StraightLengthIsExactWhateverThePointSpacing) {
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
  };
  // Unit length, so that a factor is also a distance: diag * 1000 lies 1000 from the origin.
  const glm::vec3 diag = glm::normalize(glm::vec3(1, 2, 3));
  const Case cases[] = {
      {"even", {{0, 0, 0}, {0, 0, 250}, {0, 0, 500}, {0, 0, 750}, {0, 0, 1000}}},
      {"uneven", {{0, 0, 0}, {0, 0, 10}, {0, 0, 600}, {0, 0, 610}, {0, 0, 1000}}},
      {"two points", {{0, 0, 0}, {0, 0, 1000}}},
      {"diagonal", {diag * 0.0f, diag * 333.0f, diag * 1000.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::testing::TestContext ctx;
    auto* s = MakeSpline(ctx, c.points);
    EXPECT_NEAR(s->CalculateLength(), 1000.0, 1.0);
    // Swapped bounds must measure the same stretch, not give a negative or zero length.
    EXPECT_NEAR(s->CalculateLength(1.0, 0.0), s->CalculateLength(), 1e-9);
  }
}

TEST(SplineComputer, CurvedLengthMatchesTheArc) {
  fw::testing::TestContext ctx;
  auto* s = MakeSpline(ctx, Arc(9));
  // Centripetal Catmull-Rom is not a true circle, but through 9 points it stays very close.
  EXPECT_NEAR(s->CalculateLength(), glm::half_pi<double>() * 100.0, 0.2);
  // Cutting at 0.5 must neither lose nor count twice any piece at the cut, hence the much tighter
  // tolerance than for the arc itself.
  EXPECT_NEAR(s->CalculateLength(0.0, 0.5) + s->CalculateLength(0.5, 1.0), s->CalculateLength(), 1e-9);
}

TEST(SplineComputer, EvaluatePassesThroughPointsWithAnUprightFrame) {
  fw::testing::TestContext ctx;
  auto* s = MakeSpline(ctx, {{0, 0, 0}, {0, 0, 250}, {0, 0, 500}, {0, 0, 750}, {0, 0, 1000}});
  struct Case {
    double percent;
    glm::vec3 position;
  };
  // Five points put one at every 0.25. Percent 0.6 falls between 0.5 and 0.75, 0.4 of the way
  // through a 250 segment, which is 500 + 100 = 600. The values -0.5 and 1.5 must clamp to the
  // ends.
  for (const Case& c : {Case{0.0, {0, 0, 0}}, Case{0.25, {0, 0, 250}}, Case{0.5, {0, 0, 500}},
                        Case{0.6, {0, 0, 600}}, Case{1.0, {0, 0, 1000}}, Case{-0.5, {0, 0, 0}},
                        Case{1.5, {0, 0, 1000}}}) {
    SCOPED_TRACE(c.percent);
    fw::SplineSample smp = s->Evaluate(c.percent);
    ExpectVec(smp.position, c.position, 1e-3f);
    ExpectVec(s->EvaluatePosition(c.percent), c.position, 1e-3f);
    // For a spline along +Z with +Y up, right is +X, so right equals up cross forward.
    ExpectVec(smp.forward, {0, 0, 1}, 1e-5f);
    ExpectVec(smp.up, {0, 1, 0}, 1e-5f);
    ExpectVec(smp.right, {1, 0, 0}, 1e-5f);
    EXPECT_DOUBLE_EQ(smp.percent, std::clamp(c.percent, 0.0, 1.0));
  }

  // A curve passes through every control point at i / (N - 1), and its forward follows the bend.
  auto* arc = MakeSpline(ctx, Arc(5));
  for (int i = 0; i < arc->PointCount(); ++i) {
    SCOPED_TRACE(i);
    ExpectVec(arc->Evaluate(arc->GetPointPercent(i)).position, arc->GetPoint(i).position, 1e-3f);
  }
  // With 5 points, 0.5 is the middle control point at 45 degrees, where the circle's tangent is
  // (1, 0, -1) normalized.
  fw::SplineSample mid = arc->Evaluate(0.5);
  ExpectVec(mid.forward, glm::normalize(glm::vec3(1, 0, -1)), 0.02f);
  EXPECT_NEAR(glm::dot(mid.right, mid.forward), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(mid.up, mid.forward), 0.0f, 1e-5f);
}

TEST(SplineComputer, PointPercentIsIndexOverLastIndex) {
  fw::testing::TestContext ctx;
  // Two points is the smallest count, since n - 1 is the divisor. For 5 points, index 1 gives 1 /
  // 4 = 0.25.
  for (int n : {2, 5, 11}) {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < n; ++i) pts.emplace_back(0, 0, 10 * i);
    auto* s = MakeSpline(ctx, pts);
    ASSERT_EQ(s->PointCount(), n);
    for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(s->GetPointPercent(i), static_cast<double>(i) / (n - 1));
  }
}

TEST(SplineComputer, ProjectFindsTheNearestPointOnAndOffTheCurve) {
  fw::testing::TestContext ctx;
  auto* s = MakeSpline(ctx, Arc(7));
  for (double p : {0.0, 0.1, 0.37, 0.5, 0.83, 1.0}) {
    SCOPED_TRACE(p);
    fw::SplineSample at = s->Evaluate(p);
    fw::SplineSample on = s->Project(at.position);
    EXPECT_NEAR(on.percent, p, 2e-3);
    EXPECT_LT(glm::distance(on.position, at.position), 0.05f);

    // 5 units off to the side (and 3 above) still projects back to the same place.
    glm::vec3 off = at.position + at.right * 5.0f + at.up * 3.0f;
    fw::SplineSample back = s->Project(off, 0.0, 1.0, 4);
    EXPECT_NEAR(back.percent, p, 2e-3);
    EXPECT_NEAR(glm::distance(back.position, off), std::sqrt(34.0f), 0.05f);
  }
  // A range keeps the answer inside it.
  glm::vec3 early = s->EvaluatePosition(0.2);
  // The target at 0.2 lies before the range, and the distance to it grows along the arc, so the
  // range's lower bound wins. The next line swaps the bounds and must get the same answer.
  EXPECT_NEAR(s->Project(early, 0.6, 1.0).percent, 0.6, 1e-9);
  EXPECT_NEAR(s->Project(early, 1.0, 0.6).percent, 0.6, 1e-9);
}

TEST(SplineComputer, TravelMovesByDistanceAndStopsAtTheEnds) {
  fw::testing::TestContext ctx;
  auto* s = MakeSpline(ctx, {{0, 0, 0}, {0, 0, 500}, {0, 0, 1000}});
  struct Case {
    double start, distance;
    SplineDirection dir;
    double percent, travelled;
  };
  // The line is 1000 long with evenly spaced points, so 100 units are 0.1. From 0.9 a request for
  // 300 stops at 1.0 after only 100. A negative distance reverses the direction, yet the distance
  // travelled is still reported as positive.
  const Case cases[] = {
      {0.5, 100, SplineDirection::Forward, 0.6, 100},  {0.5, 100, SplineDirection::Backward, 0.4, 100},
      {0.9, 300, SplineDirection::Forward, 1.0, 100},  {0.1, 300, SplineDirection::Backward, 0.0, 100},
      {0.5, -100, SplineDirection::Forward, 0.4, 100}, {1.0, 50, SplineDirection::Forward, 1.0, 0},
      {0.3, 0, SplineDirection::Forward, 0.3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.distance << " " << static_cast<int>(c.dir));
    // Starts at -1 so that the cases expecting 0 also prove that Travel wrote a result.
    double travelled = -1;
    EXPECT_NEAR(s->Travel(c.start, c.distance, c.dir, &travelled), c.percent, 1e-6);
    EXPECT_NEAR(travelled, c.travelled, 1e-3);
  }

  // On a curve, the length back to the start is the distance travelled.
  auto* arc = MakeSpline(ctx, Arc(6));
  double to = arc->Travel(0.2, 40.0);
  EXPECT_NEAR(arc->CalculateLength(0.2, to), 40.0, 1e-6);
  // The two conversions must undo each other on a curve too, where distance is not simply
  // proportional to percent.
  EXPECT_NEAR(arc->PercentAtDistance(arc->DistanceAtPercent(0.77)), 0.77, 1e-9);
}

TEST(SplineComputer, SelfSpaceFollowsItsObject) {
  fw::testing::TestContext ctx;
  auto* s = MakeSpline(ctx, {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
  // From here the points are relative to the object, so the middle point (0, 0, 10) lands at (5,
  // 0, 10) once the object moves.
  s->SetSpace(fw::Space::Self);
  s->transform().SetPosition({5, 0, 0});
  ExpectVec(s->EvaluatePosition(0.5), {5, 0, 10}, 1e-4f);
  // Moving or turning the object afterwards is picked up without an explicit rebuild.
  s->transform().SetPosition({0, 2, 0});
  // A turn of 90 degrees about Y carries +Z onto +X, so the last point (0, 0, 20) becomes (20, 0,
  // 0), and the new position lifts it to y = 2.
  s->transform().SetEulerAngles({0, 90, 0});
  ExpectVec(s->EvaluatePosition(1.0), {20, 2, 0}, 1e-3f);
  ExpectVec(s->Evaluate(1.0).forward, {1, 0, 0}, 1e-4f);
  // Project takes a world position: the spline now runs along X from 0 to 20, and a point 3 to its
  // side at x = 10 is halfway.
  EXPECT_NEAR(s->Project({10, 2, 3}).percent, 0.5, 1e-3);
}

TEST(SplineComputer, ClosedSplineAddsItsSeamAndJoinsSmoothly) {
  fw::testing::TestContext ctx;
  auto* s = MakeSpline(ctx, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}});
  s->SetClosed(true);
  // Closing four points yields five, the last being a copy of the first.
  ASSERT_EQ(s->PointCount(), 5);
  EXPECT_EQ(s->GetPoint(4).position, s->GetPoint(0).position);
  ExpectVec(s->Evaluate(0.0).forward, s->Evaluate(1.0).forward, 1e-4f);
  // Moving the seam moves both of its copies.
  s->SetPoint(0, fw::SplinePoint({0, 0, -10}));
  EXPECT_EQ(s->GetPoint(4).position, glm::vec3(0, 0, -10));
}

TEST(SplineComputer, RebuildsWhenPointsChange) {
  fw::testing::TestContext ctx;
  auto* s = MakeSpline(ctx, {{0, 0, 0}, {0, 0, 100}});
  EXPECT_NEAR(s->CalculateLength(), 100.0, 1e-3);
  // Read after a length query, so this version belongs to the original two points.
  uint64_t built = s->buildVersion();
  s->SetPoint(1, fw::SplinePoint({0, 0, 300}));
  EXPECT_NEAR(s->CalculateLength(), 300.0, 1e-3);
  EXPECT_GT(s->buildVersion(), built);
  s->SetSampleRate(3);
  // One segment at rate 3 gives 4 samples, one more than the rate. Reading them before
  // RebuildImmediate shows that the new rate takes effect by itself, and the explicit rebuild must
  // not add to them.
  EXPECT_EQ(s->samples().size(), 4u);
  s->RebuildImmediate();
  EXPECT_EQ(s->samples().size(), 4u);
}

TEST(SplineComputer, DegenerateSplinesAnswerSafely) {
  fw::testing::TestContext ctx;
  auto* empty = ctx.SpawnWith<SplineComputer>("empty");
  EXPECT_EQ(empty->CalculateLength(), 0.0);
  // With no points there is nothing to move along, so the start percent comes back unchanged.
  EXPECT_EQ(empty->Travel(0.5, 10), 0.5);
  EXPECT_EQ(empty->Project({1, 2, 3}).percent, 0.0);

  auto* single = MakeSpline(ctx, {{1, 2, 3}});
  EXPECT_EQ(single->EvaluatePosition(0.7), glm::vec3(1, 2, 3));
  EXPECT_EQ(single->CalculateLength(), 0.0);

  // Repeated points make a zero-length segment; its frame borrows its neighbours' direction.
  auto* repeated = MakeSpline(ctx, {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}});
  EXPECT_NEAR(repeated->CalculateLength(), 10.0, 1e-3);
  // Three points give two segments, so 0.25 is the middle of the zero-length one, where positions
  // alone yield no direction.
  ExpectVec(repeated->Evaluate(0.25).forward, {0, 0, 1}, 1e-4f);
  // Travel has to cross the empty first segment and go 5 units into the second. The position is
  // compared because every percent from 0 to 0.5 lies at z = 0.
  EXPECT_NEAR(repeated->EvaluatePosition(repeated->Travel(0.0, 5.0)).z, 5.0f, 1e-2f);
}

TEST(SplineScene, LoadsSplinesNodesAndFollowers) {
  fw::testing::TestContext ctx;
  // Components refer to splines by object id, such as "main", while the test looks objects up by
  // name, such as "Main".
  auto loaded = ctx.Load(nlohmann::json::parse(R"({"objects": [
    {"id": "main", "name": "Main", "components": [{"type": "SplineComputer", "sampleRate": 20,
      "points": [[0,0,0], [0,0,100], {"position": [0,0,200], "normal": [0,2,0], "size": 2}, [0,0,300]]}]},
    {"id": "branch", "name": "Branch", "components": [{"type": "SplineComputer",
      "points": [[0,0,100], [50,0,200]]}]},
    {"name": "Fork", "components": [{"type": "SplineNode",
      "connections": [{"spline": "main", "point": 1}, {"spline": "branch", "point": 0}, {"spline": "main", "point": 9}]}]},
    {"name": "Rider", "components": [{"type": "SplineFollower", "spline": "main", "followSpeed": 7,
      "follow": false, "startPercent": 0.5, "motionOffset": [1, 0]}]}
  ]})"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  auto* main = ctx.world().Find("Main")->GetComponent<SplineComputer>();
  auto* branch = ctx.world().Find("Branch")->GetComponent<SplineComputer>();
  auto* fork = ctx.world().Find("Fork")->GetComponent<fw::SplineNode>();
  auto* rider = ctx.world().Find("Rider")->GetComponent<fw::SplineFollower>();
  ASSERT_TRUE(main && branch && fork && rider);

  EXPECT_EQ(main->PointCount(), 4);
  EXPECT_EQ(main->sampleRate(), 20);
  EXPECT_EQ(main->GetPoint(2).size, 2.0f);
  // The scene gives a normal of length 2, which is normalized on load.
  EXPECT_EQ(main->GetPoint(2).normal, glm::vec3(0, 1, 0));
  // The out-of-range connection is dropped with a warning naming the node.
  ASSERT_EQ(fork->GetConnections().size(), 2u);
  EXPECT_TRUE(ctx.log().Contains("SplineNode 'Fork': point 9"));
  // The node names this spline twice, but only the valid connection registers on it.
  ASSERT_EQ(main->GetNodes().size(), 1u);
  EXPECT_EQ(main->GetNodes()[0].pointIndex, 1);
  EXPECT_EQ(main->GetNode(1), fork);
  EXPECT_EQ(branch->GetNode(0), fork);
  EXPECT_EQ(fork->FindConnection(branch)->pointIndex, 0);

  EXPECT_EQ(rider->spline.Get(), main);
  EXPECT_EQ(rider->followSpeed, 7.0);
  EXPECT_DOUBLE_EQ(rider->GetPercent(), 0.5);
  // Half of the 300 long spline is z = 150, and the motion offset of 1 goes along right, here +X.
  // The test runs no frame before this check, and follow is off, so the rider must already be
  // placed after the load.
  ExpectVec(rider->transform().position(), {1, 0, 150}, 1e-3f);

  // A destroyed node leaves its splines.
  ctx.world().Destroy(fork->gameObject());
  // The node has to be gone from its splines by the end of the frame that follows Destroy.
  ctx.Frame();
  EXPECT_TRUE(main->GetNodes().empty());
}

TEST(SplineScene, BadPointsFailTheLoadWithTheirPath) {
  struct Case {
    const char* points;
    const char* expect;
  };
  // The second value is a fragment the error must contain. The cases cover a point with two
  // numbers, a missing position, a zero normal, and positions, normals and sizes beyond their
  // limits.
  for (const Case& c : {Case{R"([[0,0,0],[1,2]])", "points"}, Case{R"([{"normal": [0,1,0]}])", "a point"},
                        Case{R"([{"position": [0,0,0], "normal": [0,0,0]}])", "non-zero normal"},
                        // A point far out makes the length infinite and every percent NaN.
                        Case{R"([[0,0,0],[0,0,1e30]])", "points: must be within 100000 of the origin, got [0,0,1e+30] (item 1)"},
                        Case{R"([[0,0,0],{"position": [-1e6,0,0]}])", "must be within 100000"},
                        Case{R"([{"position": [0,0,0], "normal": [0,1e30,0]}])", "normal must be from -10000 to 10000"},
                        Case{R"([{"position": [0,0,0], "size": -1e30}])", "size must be from -10000 to 10000"}}) {
    SCOPED_TRACE(c.points);
    fw::testing::TestContext ctx;
    // The points are pasted in as raw text, so a case must itself be valid JSON. It is the loader
    // that has to reject it, not the parser.
    auto doc = nlohmann::json::parse(std::string(R"({"objects": [{"name": "S", "components": [{"type": "SplineComputer", "points": )") +
                                     c.points + "}]}]}");
    auto loaded = ctx.Load(doc);
    ASSERT_FALSE(loaded.ok());
    // The message must name the document as well as the reason.
    EXPECT_NE(loaded.error().find("test.json"), std::string::npos) << loaded.error();
    EXPECT_NE(loaded.error().find(c.expect), std::string::npos) << loaded.error();
  }
}
