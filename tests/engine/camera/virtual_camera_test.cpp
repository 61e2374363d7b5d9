#include <gtest/gtest.h>

#include "engine/camera/camera_brain.h"
#include "engine/camera/virtual_camera.h"
#include "engine/render/camera.h"
#include "support/test_context.h"

namespace {

using fw::CameraBrain;
using fw::VirtualCamera;

struct Rig {
  fw::testing::TestContext ctx;
  fw::Camera* camera;
  CameraBrain* brain;
  Rig() {
    fw::GameObject* go = ctx.Spawn("Main Camera");
    camera = go->AddComponent<fw::Camera>();
    brain = go->AddComponent<CameraBrain>();
  }
  VirtualCamera* Vcam(const std::string& name, int priority, glm::vec3 pos, float fov = 60) {
    fw::GameObject* go = ctx.Spawn(name);
    go->transform().SetPosition(pos);
    auto* v = go->AddComponent<VirtualCamera>();
    v->priority = priority;
    v->lens.fieldOfView = fov;
    return v;
  }
};

TEST(VirtualCamera, HighestPriorityThenMostRecentlyActivatedIsLive) {
  Rig r;
  VirtualCamera* menu = r.Vcam("Menu", 10, {0, 0, 0});
  VirtualCamera* gameplay = r.Vcam("Gameplay", 10, {1, 0, 0});
  VirtualCamera* selection = r.Vcam("Selection", 5, {2, 0, 0});
  // Same priority: the one enabled last wins.
  EXPECT_EQ(VirtualCamera::Live(), gameplay);
  menu->SetEnabled(false);
  menu->SetEnabled(true);
  EXPECT_EQ(VirtualCamera::Live(), menu);
  // Higher priority beats recency; deactivating the object hands back.
  selection->priority = 20;
  EXPECT_EQ(VirtualCamera::Live(), selection);
  selection->gameObject()->SetActive(false);
  EXPECT_EQ(VirtualCamera::Live(), menu);
  gameplay->MoveToTopOfPrioritySubqueue();
  EXPECT_EQ(VirtualCamera::Live(), gameplay);
  menu->gameObject()->SetActive(false);
  gameplay->gameObject()->SetActive(false);
  EXPECT_EQ(VirtualCamera::Live(), nullptr);
}

TEST(VirtualCamera, BrainCutsAtStartThenBlendsWithEaseInOut) {
  Rig r;
  r.brain->blendTime = 1.0f;
  VirtualCamera* a = r.Vcam("A", 10, {0, 0, 0}, 40);
  r.ctx.Frame();
  EXPECT_EQ(r.brain->activeVirtualCamera(), a);
  EXPECT_FALSE(r.brain->isBlending());  // the first live camera is a cut
  EXPECT_EQ(r.camera->transform().position(), glm::vec3(0));
  EXPECT_FLOAT_EQ(r.camera->fieldOfView, 40);

  VirtualCamera* b = r.Vcam("B", 10, {10, 0, 0}, 80);
  // Half the blend time: ease-in-out is symmetric, so pose and lens are exactly half way.
  r.brain->Step(0.0f);
  EXPECT_TRUE(r.brain->isBlending());
  EXPECT_EQ(r.brain->activeVirtualCamera(), b);
  r.brain->Step(0.5f);
  EXPECT_NEAR(r.camera->transform().position().x, 5.0f, 1e-4);
  EXPECT_NEAR(r.camera->fieldOfView, 60.0f, 1e-3);
  EXPECT_NEAR(r.brain->blendWeight(), 0.5f, 1e-5);
  r.brain->Step(0.5f);
  EXPECT_FALSE(r.brain->isBlending());
  EXPECT_NEAR(r.camera->transform().position().x, 10.0f, 1e-4);
  EXPECT_FLOAT_EQ(r.camera->fieldOfView, 80);
}

TEST(VirtualCamera, EaseInOutWeightsAndLinearStyle) {
  struct Case {
    fw::CameraBlendStyle style;
    float elapsed;
    float weight;
  } cases[] = {{fw::CameraBlendStyle::EaseInOut, 0.25f, 0.15625f},
               {fw::CameraBlendStyle::EaseInOut, 0.75f, 0.84375f},
               {fw::CameraBlendStyle::Linear, 0.25f, 0.25f}};
  for (const Case& c : cases) {
    Rig r;
    r.brain->blendTime = 1.0f;
    r.brain->blendStyle = c.style;
    r.Vcam("A", 10, {0, 0, 0});
    r.brain->Step(0.0f);
    r.Vcam("B", 10, {8, 0, 0});
    r.brain->Step(0.0f);
    r.brain->Step(c.elapsed);
    EXPECT_NEAR(r.brain->blendWeight(), c.weight, 1e-5) << static_cast<int>(c.style) << " at " << c.elapsed;
    EXPECT_NEAR(r.camera->transform().position().x, 8 * c.weight, 1e-4);
  }
}

TEST(VirtualCamera, CutStyleAndNoLiveCameraLeaveBrainIdle) {
  Rig r;
  r.brain->blendStyle = fw::CameraBlendStyle::Cut;
  VirtualCamera* a = r.Vcam("A", 10, {0, 0, 0});
  r.brain->Step(0.1f);
  r.Vcam("B", 10, {4, 0, 0});
  r.brain->Step(0.1f);
  EXPECT_FALSE(r.brain->isBlending());
  EXPECT_NEAR(r.camera->transform().position().x, 4.0f, 1e-5);
  // Every virtual camera off: game code owns the camera again and the brain leaves it be.
  for (auto* v : r.ctx.world().FindObjectsOfType<VirtualCamera>()) v->SetEnabled(false);
  (void)a;
  r.camera->transform().SetPosition({0, 0, -3});
  r.brain->Step(0.1f);
  EXPECT_EQ(r.camera->transform().position(), glm::vec3(0, 0, -3));
}

TEST(VirtualCamera, FollowOffsetTurnsWithTargetHeadingAndLooksAtTarget) {
  Rig r;
  fw::GameObject* rider = r.ctx.Spawn("Rider");
  rider->transform().SetPosition({10, 0, 0});
  rider->transform().SetEulerAngles({0, 90, 0});  // facing +X
  VirtualCamera* v = r.Vcam("Follow", 10, {0, 0, 0});
  v->body = fw::CameraBody::FollowOffset;
  v->followOffset = {0, 5, -10};
  v->follow = rider;
  v->lookAt = rider;
  r.ctx.Frame();
  glm::vec3 p = r.camera->transform().position();
  EXPECT_NEAR(p.x, 0.0f, 1e-4);  // ten units behind a rider facing +X
  EXPECT_NEAR(p.y, 5.0f, 1e-4);
  EXPECT_NEAR(p.z, 0.0f, 1e-4);
  glm::vec3 toRider = glm::normalize(glm::vec3(10, 0, 0) - p);
  EXPECT_NEAR(glm::dot(r.camera->transform().forward(), toRider), 1.0f, 1e-4);
  // Aimed above the target's root by the look-at offset.
  v->lookAtOffset = {0, 5, 0};
  r.ctx.Frame();
  EXPECT_NEAR(r.camera->transform().forward().y, 0.0f, 1e-4) << "level with a point as high as the camera";
  // A destroyed target simply stops steering.
  r.ctx.world().Destroy(rider);
  r.ctx.Frame();
  EXPECT_NEAR(r.camera->transform().position().x, 0.0f, 1e-4);
}

TEST(VirtualCamera, OrbitalBodyTurnsByAxisInput) {
  Rig r;
  fw::GameObject* rider = r.ctx.Spawn("Rider");
  VirtualCamera* v = r.Vcam("Menu", 10, {0, 0, 0});
  v->body = fw::CameraBody::Orbital;
  v->followOffset = {0, 0, -10};
  v->follow = rider;
  v->xAxis.maxSpeed = 300;
  r.ctx.Frame();  // goes live: snaps without turning
  EXPECT_NEAR(r.camera->transform().position().z, -10.0f, 1e-4);
  v->xAxis.value = 0.1f;  // 30 degrees per second
  r.ctx.Seconds(3.0);     // 90 degrees
  EXPECT_NEAR(v->xAxis.heading, 90.0f, 0.5f);
  glm::vec3 p = r.camera->transform().position();
  EXPECT_NEAR(p.x, -10.0f, 0.1f);  // a positive turn swings the offset from -Z towards -X
  EXPECT_NEAR(p.z, 0.0f, 0.15f);
  EXPECT_TRUE(v->HasOrbitalBody());
}

TEST(VirtualCamera, SceneFieldsAndBadValues) {
  fw::testing::TestContext ctx;
  auto ok = ctx.Load({{"objects",
                       {{{"id", "t"}, {"name", "Target"}},
                        {{"name", "Cam"},
                         {"components",
                          {{{"type", "VirtualCamera"}, {"priority", 12}, {"follow", "t"}, {"body", 2},
                            {"lens", {{"fieldOfView", 50}, {"farClipPlane", 250}}}, {"xAxis", {{"value", 0.1}}}}}}}}}});
  ASSERT_TRUE(ok) << ok.error();
  auto* v = ctx.world().FindObjectOfType<VirtualCamera>();
  EXPECT_EQ(v->priority, 12);
  EXPECT_FLOAT_EQ(v->lens.farClipPlane, 250);
  EXPECT_FLOAT_EQ(v->lens.nearClipPlane, 0.1f);  // untouched keys keep their defaults
  EXPECT_FLOAT_EQ(v->xAxis.value, 0.1f);
  EXPECT_EQ(v->follow.Get(), ctx.world().Find("Target"));

  auto bad = ctx.Load({{"objects", {{{"name", "Bad"}, {"components", {{{"type", "VirtualCamera"}, {"lens", {{"zoom", 2}}}}}}}}}});
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("zoom"), std::string::npos);
  EXPECT_NE(bad.error().find("test.json"), std::string::npos);
}

}  // namespace
