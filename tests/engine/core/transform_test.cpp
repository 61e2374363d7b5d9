/*
 * Checks the rotation convention, parenting and world-pose caching of fw::Transform against
 * positions worked out by hand. The first tests set a pose once and read it back. The last two
 * walk a table of steps on one small hierarchy: each step changes something, then the leaf is
 * read, so a step starts from the state the previous ones left. The order of the table rows
 * therefore matters, and a row cannot be moved or removed without recomputing the ones after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/epsilon.hpp>

#include "support/test_context.h"

namespace {
// Compares axis by axis, so a failure names the component that is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, EulerRoundTripsAndYawTurnsForwardToRight) {
  struct Case {
    glm::vec3 euler;
  } cases[] = {{{0, 90, 0}}, {{30, 45, 10}}, {{10, 200, 350}}, {{0, 0, 0}}};
  for (auto& c : cases) {
    // Rotations are compared instead of angles because different Euler triples can describe the
    // same turn, such as 350 and -10 degrees.
    glm::quat q = fw::Transform::EulerToQuat(c.euler);
    glm::quat back = fw::Transform::EulerToQuat(fw::Transform::QuatToEuler(q));
    // A quaternion and its negation are the same rotation, so a dot product of either 1 or -1 is a
    // match.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f);
  }
  ExpectNear(fw::Transform::EulerToQuat({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
  ExpectNear(fw::Transform::EulerToQuat({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});  // pitch down
}

TEST(Transform, SetParentKeepsOrResetsTheWorldPose) {
  fw::testing::TestContext ctx;
  fw::GameObject* parent = ctx.Spawn("parent");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  fw::GameObject* child = ctx.Spawn("child");
  child->transform().SetPosition({10, 0, 5});

  // Keeping the world pose means new local values: the offset (0,0,5), turned back by 90 degrees
  // and halved, becomes local (-2.5,0,0), and the local scale becomes 0.5.
  child->transform().SetParent(&parent->transform(), true);
  ExpectNear(child->transform().position(), {10, 0, 5});
  ExpectNear(child->transform().lossyScale(), {1, 1, 1});
  // The second argument is left at its default, which is expected to keep the world pose as well.
  child->transform().SetParent(nullptr);
  ExpectNear(child->transform().position(), {10, 0, 5});

  // Without a parent the local position is also the world position. The next call keeps these
  // numbers and reads them in the parent's space.
  child->transform().SetLocalPosition({0, 0, 1});
  child->transform().SetParent(&parent->transform(), false);
  // local (0,0,1) scaled by 2 and turned right lands 2 units to the right of the parent
  ExpectNear(child->transform().position(), {12, 0, 0});
  ExpectNear(child->transform().forward(), {1, 0, 0});
  ExpectNear(child->transform().InverseTransformPoint(child->transform().position()), {0, 0, 0});
}

TEST(Transform, LookAtPointsForward) {
  fw::testing::TestContext ctx;
  fw::GameObject* go = ctx.Spawn("eye");
  go->transform().SetPosition({0, 0, 0});
  // The argument is a point, not a direction; from the origin the two coincide once the vector is
  // normalized.
  go->transform().LookAt({5, 0, 5});
  ExpectNear(go->transform().forward(), glm::normalize(glm::vec3(1, 0, 1)));
  ExpectNear(go->transform().up(), {0, 1, 0});
}

// World matrices are cached; every change of a transform or of one of its ancestors must show
// in the next read, however the read before was made.
TEST(Transform, CachedWorldPoseFollowsChangesOfAncestorsAndParents) {
  fw::testing::TestContext ctx;
  fw::GameObject* root = ctx.Spawn("Root");
  fw::GameObject* mid = ctx.Spawn("Mid", &root->transform());
  fw::GameObject* leaf = ctx.Spawn("Leaf", &mid->transform());
  fw::GameObject* other = ctx.Spawn("Other");
  leaf->transform().SetLocalPosition({1, 0, 0});
  other->transform().SetPosition({0, 0, 50});
  struct Step {
    const char* what;
    std::function<void()> change;
    // World position of the leaf after this step and all earlier ones. Turning the parent by 90
    // degrees sends local (1,0,0) to (0,0,-1), the root's scale doubles that to -2, and the later
    // local (0,1,0) ends at 10 + 2 = 12.
    glm::vec3 expected;
  } steps[] = {
      {"nothing moved", [] {}, {1, 0, 0}},
      {"grandparent moved", [&] { root->transform().SetPosition({0, 10, 0}); }, {1, 10, 0}},
      {"parent turned", [&] { mid->transform().SetLocalEulerAngles({0, 90, 0}); }, {0, 10, -1}},
      {"grandparent scaled", [&] { root->transform().SetLocalScale({2, 2, 2}); }, {0, 10, -2}},
      {"leaf moved", [&] { leaf->transform().SetLocalPosition({0, 1, 0}); }, {0, 12, 0}},
      {"re-parented, local pose kept", [&] { leaf->transform().SetParent(&other->transform(), false); }, {0, 1, 50}},
      {"new parent moved", [&] { other->transform().Translate({5, 0, 0}, fw::Space::World); }, {5, 1, 50}},
  };
  for (const Step& s : steps) {
    s.change();
    glm::vec3 p = leaf->transform().position();
    EXPECT_NEAR(p.x, s.expected.x, 1e-4f) << s.what;
    EXPECT_NEAR(p.y, s.expected.y, 1e-4f) << s.what;
    EXPECT_NEAR(p.z, s.expected.z, 1e-4f) << s.what;
    // The origin sent through the matrix must land on position(), so the two ways of reading
    // cannot drift apart.
    glm::vec3 viaMatrix = glm::vec3(leaf->transform().localToWorldMatrix() * glm::vec4(0, 0, 0, 1));
    EXPECT_NEAR(glm::distance(viaMatrix, p), 0.0f, 1e-4f) << s.what;
  }
}

// The chain version tells mirrors (physics) whether a world pose may have moved. It must change
// after any change on the chain, whichever of the matrix and the version was read in between,
// and stay put for changes elsewhere.
TEST(Transform, ChainVersionChangesExactlyWhenTheChainChanged) {
  fw::testing::TestContext ctx;
  fw::GameObject* root = ctx.Spawn("Root");
  fw::GameObject* mid = ctx.Spawn("Mid", &root->transform());
  fw::GameObject* leaf = ctx.Spawn("Leaf", &mid->transform());
  fw::GameObject* sibling = ctx.Spawn("Sibling", &mid->transform());
  fw::GameObject* other = ctx.Spawn("Other");
  fw::Transform& t = leaf->transform();
  struct Step {
    const char* what;
    std::function<void()> change;
    // Whether the leaf's version must differ from the one read after the previous step.
    bool changed;
  } steps[] = {
      {"nothing", [] {}, false},
      {"sibling moved", [&] { sibling->transform().SetLocalPosition({1, 0, 0}); }, false},
      {"unrelated object moved", [&] { other->transform().SetPosition({0, 0, 5}); }, false},
      {"grandparent moved", [&] { root->transform().SetPosition({0, 1, 0}); }, true},
      // The version was read, the matrices were not: a second move must still show.
      {"grandparent moved again, matrices unread", [&] { root->transform().SetPosition({0, 2, 0}); }, true},
      {"matrix read only", [&] { (void)t.position(); }, false},
      {"parent turned after a matrix read", [&] {
         (void)mid->transform().localToWorldMatrix();
         // The parent's matrix was read just above, so the turn meets a fresh cache and has to
         // invalidate it again.
         mid->transform().SetLocalEulerAngles({0, 45, 0});
       }, true},
      {"leaf scaled", [&] { t.SetLocalScale({2, 2, 2}); }, true},
      {"re-parented", [&] { t.SetParent(&other->transform()); }, true},
      {"old parent moved", [&] { mid->transform().SetPosition({3, 0, 0}); }, false},
      {"new parent moved", [&] { other->transform().SetPosition({0, 0, 6}); }, true},
  };
  // Baseline for the first step, which changes nothing and must leave this value in place.
  uint64_t last = t.chainVersion();
  for (const Step& s : steps) {
    s.change();
    uint64_t now = t.chainVersion();
    // Only equality is tested; the version need not grow by a fixed amount.
    EXPECT_EQ(now != last, s.changed) << s.what;
    EXPECT_EQ(t.chainVersion(), now) << s.what << ": a second read without a change";
    last = now;
  }
}
