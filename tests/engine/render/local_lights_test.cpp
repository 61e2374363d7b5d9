#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "support/test_context.h"

namespace {

// A headless renderer over a scene built in code: a camera at the origin looking down +z.
struct Scene {
  fw::testing::TestContext ctx;
  fw::Renderer* renderer = nullptr;
  fw::Camera* camera = nullptr;
  Scene() {
    fw::PresentationSettings p;
    p.headless = true;
    p.watchdogSeconds = 0;
    EXPECT_TRUE(fw::AddPresentation(ctx.engine(), p));
    renderer = fw::GetRenderer(ctx.engine());
    camera = ctx.SpawnWith<fw::Camera>("Camera");
    camera->farClipPlane = 1000;
  }
  fw::Light* Lamp(const std::string& name, glm::vec3 at, fw::LightType type = fw::LightType::Point, float range = 10) {
    auto* l = ctx.SpawnWith<fw::Light>(name);
    l->type = type;
    l->range = range;
    l->intensity = 2;
    l->transform().SetPosition(at);
    return l;
  }
  const fw::CameraView& View() {
    ctx.Frame();
    return renderer->lastFrame().views.at(0);
  }
};

TEST(LocalLights, EachViewGetsTheNearestOnesUpToTheQualitysLimit) {
  Scene s;
  // A row of street lamps ahead, every 10 units, and others the view cannot see.
  for (int i = 0; i < 12; ++i) s.Lamp("Lamp " + std::to_string(i), {3, 4, 5 + 10.0f * i});
  s.Lamp("Behind", {0, 4, -40});
  s.Lamp("Far off to the side", {400, 0, 20}, fw::LightType::Point, 5);
  fw::Light* off = s.Lamp("Switched off", {0, 4, 2});
  off->SetEnabled(false);
  s.Lamp("Sun", {0, 50, 0}, fw::LightType::Directional);

  struct Case {
    int quality;
    int lights;
  } cases[] = {{0, 2}, {1, 4}, {2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    fw::QualitySettings::SetQualityLevel(c.quality);
    const fw::CameraView& v = s.View();
    ASSERT_EQ(v.lightCount, c.lights);
    for (int i = 0; i < v.lightCount; ++i) {
      // Nearest first: lamp i of the row.
      EXPECT_FLOAT_EQ(v.lights[static_cast<size_t>(i)].positionRange.z, 5 + 10.0f * i);
      EXPECT_FLOAT_EQ(v.lights[static_cast<size_t>(i)].positionRange.w, 10);
      EXPECT_LT(v.lights[static_cast<size_t>(i)].colorCone.w, -1.5f);  // point lights
    }
    EXPECT_FLOAT_EQ(v.lights[0].colorCone.r, 2.0f);  // colour times intensity, not faded
  }
  fw::QualitySettings::SetPixelLightCount(0);
  EXPECT_EQ(s.View().lightCount, 0);
  // A lamp about as near as the last one chosen: that one has faded almost out, so the two
  // can swap places without a jump.
  fw::QualitySettings::SetQualityLevel(1);
  s.Lamp("Twin of lamp 3", {-3, 4, 35.2f});
  const fw::CameraView& v = s.View();
  ASSERT_EQ(v.lightCount, 4);
  EXPECT_FLOAT_EQ(v.lights[3].positionRange.z, 35);
  EXPECT_LT(v.lights[3].colorCone.r, 0.1f);
  EXPECT_FLOAT_EQ(v.lights[2].colorCone.r, 2.0f);
}

TEST(LocalLights, ASpotGivesItsDirectionAndCone) {
  Scene s;
  fw::Light* spot = s.Lamp("Bike lamp", {0, 1, 3}, fw::LightType::Spot, 20);
  spot->spotAngle = 40;
  spot->transform().SetEulerAngles({90, 0, 0});  // straight down
  fw::QualitySettings::SetQualityLevel(2);
  const fw::CameraView& v = s.View();
  ASSERT_EQ(v.lightCount, 1);
  const fw::ViewLight& l = v.lights[0];
  EXPECT_NEAR(l.colorCone.w, std::cos(glm::radians(20.0f)), 1e-5f);
  EXPECT_GT(l.directionInner.w, l.colorCone.w);  // the soft edge starts inside the cone
  EXPECT_NEAR(l.directionInner.y, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(l.colorCone.g, spot->color.g * 2);  // alone: no fade
}

TEST(SmallObjectCulling, SmallPropsFarAwayAreLeftOutByQuality) {
  Scene s;
  auto prop = [&](const std::string& name, glm::vec3 at, float size) {
    auto* r = s.ctx.SpawnWith<fw::MeshRenderer>(name);
    r->mesh = "Box";
    r->transform().SetPosition(at);
    r->transform().SetLocalScale(glm::vec3(size));
    return r;
  };
  prop("Near pebble", {0, 0, 10}, 0.2f);
  prop("Far pebble", {0, 0, 80}, 0.2f);
  prop("Far house", {0, 0, 80}, 8.0f);
  struct Case {
    int quality;
    int visible;
  } cases[] = {{0, 2}, {2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    fw::QualitySettings::SetQualityLevel(c.quality);
    s.ctx.Frame();
    EXPECT_EQ(s.renderer->stats().visibleObjects, c.visible);
  }
  fw::QualitySettings::SetQualityLevel(0);
  fw::QualitySettings::SetSmallObjectCullSize(0);
  s.ctx.Frame();
  EXPECT_EQ(s.renderer->stats().visibleObjects, 3);
}

}  // namespace
