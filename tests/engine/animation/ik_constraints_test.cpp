/*
 * Checks the two-bone, multi-aim and multi-parent constraints on small transform hierarchies whose
 * results can be worked out by hand. A test places targets or sources, then either calls Solve()
 * and reads the world transforms at once, or runs context frames so that the solving happens
 * inside the frame. Frames are used where timing matters: a warning given once, an offset taken at
 * the first solve, a hip that must move before its leg. Weights are measured against the rest
 * pose, which weight 0 must give.
 */
#include <gtest/gtest.h>
#include <glm/gtx/quaternion.hpp>

#include "engine/animation/ik_constraints.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "support/test_context.h"

namespace fw::testing {
namespace {

/// A leg hanging from the origin: two bones of 1 unit, bent slightly forward (+z) at the knee.
struct Leg {
  // Declared first because the initialisers below run in declaration order and spawn into it.
  TestContext ctx;
  GameObject* hip = ctx.Spawn("Hip");
  GameObject* knee = ctx.Spawn("Knee", &hip->transform());
  GameObject* foot = ctx.Spawn("Foot", &knee->transform());
  GameObject* target = ctx.Spawn("Target");
  TwoBoneIKConstraint* ik = ctx.Spawn("IK")->AddComponent<TwoBoneIKConstraint>();
  Leg() {
    knee->transform().SetLocalPosition({0, -1, 0});
    // Turning the knee by -10 degrees about x puts the resting foot near (0, -1.985, 0.174).
    knee->transform().SetLocalRotation(glm::angleAxis(glm::radians(-10.0f), glm::vec3(1, 0, 0)));
    foot->transform().SetLocalPosition({0, -1, 0});
    ik->root = hip;
    ik->mid = knee;
    ik->tip = foot;
    ik->target = target;
  }
  glm::vec3 FootAt() const { return foot->transform().position(); }
};

TEST(TwoBoneIK, ReachesReachableTargetsAndPointsAtUnreachableOnes) {
  struct Case {
    glm::vec3 target;
    bool reachable;
  };
  // The leg reaches 2 units from the origin: the first three targets are about 1.37, 1.9 and 0.92
  // away, the last two about 4.36 and 5.
  for (Case c : {Case{{0.3f, -1.2f, 0.6f}, true}, Case{{0, -1.9f, 0}, true}, Case{{-0.8f, 0.2f, 0.4f}, true},
                 Case{{3, -3, 1}, false}, Case{{0, 5, 0}, false}}) {
    Leg leg;
    leg.target->transform().SetPosition(c.target);
    leg.target->transform().SetRotation(glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
    leg.ik->Solve();
    glm::vec3 foot = leg.FootAt();
    if (c.reachable) {
      EXPECT_LT(glm::length(foot - c.target), 1e-3f) << c.target.x << " " << c.target.y << " " << c.target.z;
    } else {
      EXPECT_NEAR(glm::length(foot), 2.0f, 1e-3f) << "stretched";
      // A dot product of 0.9999 allows about 0.8 degrees of error.
      EXPECT_GT(glm::dot(glm::normalize(foot), glm::normalize(c.target)), 0.9999f) << "pointing at it";
    }
    EXPECT_NEAR(glm::length(leg.knee->transform().position()), 1.0f, 1e-4f) << "bones keep their length";
    EXPECT_NEAR(glm::length(foot - leg.knee->transform().position()), 1.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, so a tiny difference can come out as an
    // angle near 2 pi; the smaller of the angle and its complement is the real error.
    float off = glm::angle(leg.foot->transform().rotation() * glm::inverse(leg.target->transform().rotation()));
    EXPECT_LT(std::min(off, 6.2832f - off), 1e-3f) << "the foot takes the target's rotation";
  }
}

TEST(TwoBoneIK, TheHintPicksTheBendAndWeightsBlendOverTheRestPose) {
  for (float side : {1.0f, -1.0f}) {
    Leg leg;
    GameObject* hint = leg.ctx.Spawn("Hint");
    hint->transform().SetPosition({0, -1, 2 * side});
    leg.ik->hint = hint;
    // About 1.22 from the hip, well short of full reach, so the knee has to bend some 0.79 off the
    // hip-to-foot line and its side shows clearly.
    leg.target->transform().SetPosition({0, -1.2f, 0.2f});
    leg.ik->Solve();
    EXPECT_GT(leg.knee->transform().position().z * side, 0.3f) << "the knee bends towards the hint";
    EXPECT_LT(glm::length(leg.FootAt() - glm::vec3(0, -1.2f, 0.2f)), 1e-3f);
  }
  Leg leg;
  glm::vec3 rest = leg.FootAt();
  glm::quat restHip = leg.hip->transform().localRotation();
  leg.target->transform().SetPosition({1, -1, 0});
  leg.ik->weight = 0;
  leg.ik->Solve();
  EXPECT_LT(glm::length(leg.FootAt() - rest), 1e-6f) << "weight 0 leaves the pose";
  EXPECT_EQ(leg.hip->transform().localRotation(), restHip);
  leg.ik->weight = 0.5f;
  leg.ik->Solve();
  glm::vec3 half = leg.FootAt();
  // If each solve blended from the last result instead of the rest pose, these repeats would draw
  // the foot ever closer to the target.
  for (int i = 0; i < 5; ++i) leg.ik->Solve();
  EXPECT_LT(glm::length(leg.FootAt() - half), 1e-5f) << "half a pull every frame, no creep";
  EXPECT_GT(glm::length(half - rest), 0.2f);
  EXPECT_GT(glm::length(half - glm::vec3(1, -1, 0)), 0.2f);
}

TEST(IKConstraints, MissingBonesAreLoggedAndLeaveThePoseAlone) {
  Leg leg;
  leg.ik->mid = nullptr;
  int warnings = 0;
  // The listener holds a reference to the local counter, so it is removed before the test returns.
  int id = Log::AddListener([&](const LogRecord& r) {
    if (r.level == LogLevel::Warning && r.message.find("ik: two-bone") != std::string::npos) ++warnings;
  });
  glm::vec3 rest = leg.FootAt();
  // Away from the resting foot, so a solve that went ahead would show as movement.
  leg.target->transform().SetPosition({1, 0, 0});
  leg.ctx.Frames(3);
  Log::RemoveListener(id);
  EXPECT_EQ(warnings, 1) << "once, not every frame";
  EXPECT_EQ(leg.FootAt(), rest);
}

TEST(MultiAim, TurnsTheAimAxisAtTheWeightedSourcesWithTheUpKept) {
  TestContext ctx;
  GameObject* head = ctx.Spawn("Head");
  GameObject* a = ctx.Spawn("A");
  GameObject* b = ctx.Spawn("B");
  a->transform().SetPosition({4, 0, 0});
  b->transform().SetPosition({0, 0, 4});
  auto* aim = ctx.Spawn("Aim")->AddComponent<MultiAimConstraint>();
  aim->constrainedObject = head;
  struct Case {
    float wa, wb, weight;
    glm::vec3 forward;
  };
  float d = glm::sqrt(0.5f);
  // Both sources are 4 units away, so equal weights aim halfway, at (0.707, 0, 0.707). The last
  // two cases expect the resting +z: one has constraint weight 0, the other has no source weight
  // to aim by.
  for (Case c : {Case{1, 0, 1, {1, 0, 0}}, Case{1, 1, 1, {d, 0, d}}, Case{0, 1, 1, {0, 0, 1}},
                 Case{1, 0, 0, {0, 0, 1}}, Case{0, 0, 1, {0, 0, 1}}}) {
    aim->sourceObjects = {{a, c.wa}, {b, c.wb}};
    aim->weight = c.weight;
    aim->Solve();
    EXPECT_LT(glm::length(head->transform().forward() - c.forward), 1e-4f) << c.wa << " " << c.wb << " " << c.weight;
    EXPECT_NEAR(head->transform().up().y, 1.0f, 1e-4f);
  }
}

TEST(MultiParent, CarriesTheObjectWithItsOffsetAsAChildWouldBe) {
  TestContext ctx;
  GameObject* source = ctx.Spawn("Source");
  GameObject* hips = ctx.Spawn("Hips");
  hips->transform().SetPosition({0, 1, 0.5f});
  auto* parent = ctx.Spawn("Parent")->AddComponent<MultiParentConstraint>();
  parent->constrainedObject = hips;
  parent->sourceObjects = {{source, 1}};
  ctx.Frame();  // the offset is taken at the first solve
  // The quarter turn about y takes the offset (0, 1, 0.5) to (0.5, 1, 0), and adding the source's
  // (2, 0, 0) gives (2.5, 1, 0).
  source->transform().SetPositionAndRotation({2, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  ctx.Frame();
  EXPECT_LT(glm::length(hips->transform().position() - glm::vec3(2.5f, 1, 0)), 1e-4f);
  EXPECT_LT(glm::length(hips->transform().forward() - glm::vec3(1, 0, 0)), 1e-4f);
  parent->weight = 0;
  ctx.Frame();
  EXPECT_LT(glm::length(hips->transform().position() - glm::vec3(0, 1, 0.5f)), 1e-4f) << "weight 0: the rest pose";
}

TEST(IKConstraints, SolveAfterTheFramesUpdatesParentsFirst) {
  // The hip follows its source, then the leg below it reaches for the target, both in the
  // frame the source and the target moved.
  Leg leg;
  GameObject* source = leg.ctx.Spawn("Seat");
  // Created after the leg's own constraint, so solving in creation order would do the leg before
  // its hip.
  auto* parent = leg.ctx.Spawn("Parent")->AddComponent<MultiParentConstraint>();
  parent->constrainedObject = leg.hip;
  parent->sourceObjects = {{source, 1}};
  leg.target->transform().SetPosition({0, -1.5f, 0.3f});
  leg.ctx.Frame();
  source->transform().SetPosition({0, 0.3f, 0});
  leg.target->transform().SetPosition({0, -1.3f, 0.6f});
  // The target is about 1.71 from the raised hip, within reach. A leg solved before the hip moved
  // would be carried 0.3 up with it and miss.
  leg.ctx.Frame();
  EXPECT_LT(glm::length(leg.hip->transform().position() - glm::vec3(0, 0.3f, 0)), 1e-4f);
  EXPECT_LT(glm::length(leg.FootAt() - glm::vec3(0, -1.3f, 0.6f)), 1e-3f);
}

}  // namespace
}  // namespace fw::testing
