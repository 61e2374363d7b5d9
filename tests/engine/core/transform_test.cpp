#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "support/test_context.h"

namespace {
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
    glm::quat q = fw::Transform::EulerToQuat(c.euler);
    glm::quat back = fw::Transform::EulerToQuat(fw::Transform::QuatToEuler(q));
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

  child->transform().SetParent(&parent->transform(), true);
  ExpectNear(child->transform().position(), {10, 0, 5});
  ExpectNear(child->transform().lossyScale(), {1, 1, 1});
  child->transform().SetParent(nullptr);
  ExpectNear(child->transform().position(), {10, 0, 5});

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
  go->transform().LookAt({5, 0, 5});
  ExpectNear(go->transform().forward(), glm::normalize(glm::vec3(1, 0, 1)));
  ExpectNear(go->transform().up(), {0, 1, 0});
}
