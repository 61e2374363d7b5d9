/*
 * Runs the engine without a window and checks what the renderer reports about each frame: counts
 * of objects, shadow casters, triangles and draw calls. Most tests build a Headless, load scene 0
 * or spawn a few objects, change a setting or a scene object, run a frame and then read the
 * statistics again. The order matters, because a change shows in those statistics only after the
 * next frame. Quality settings are written through static calls and read back both from there and
 * from the renderer.
 */
#include <gtest/gtest.h>

#include "engine/camera/camera_brain.h"
#include "engine/graphics/ui_draw_list.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "support/test_context.h"

namespace {

// The demo is the single entry in the build list, which is why the tests can load it as scene 0.
fw::EngineSettings DemoSettings() {
  fw::EngineSettings s = fw::testing::TestContext::Defaults();
  s.buildScenes = {"Scenes/Demo"};
  return s;
}

// An engine with headless presentation attached. The renderer pointer is looked up in the engine
// that ctx holds, so use it only while this struct is alive. Passing false leaves the frame
// statistics off from the start.
struct Headless {
  fw::testing::TestContext ctx{DemoSettings()};
  fw::Renderer* renderer = nullptr;
  explicit Headless(bool statistics = true) {
    fw::PresentationSettings p;
    p.headless = true;
    p.headlessStatistics = statistics;
    p.watchdogSeconds = 0;
    fw::Status s = fw::AddPresentation(ctx.engine(), p);
    // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor does
    // not allow.
    EXPECT_TRUE(s) << s.error();
    renderer = fw::GetRenderer(ctx.engine());
  }
};

TEST(NullRenderer, RunsTheDemoSceneAndCountsWhatWouldBeDrawn) {
  Headless h;
  ASSERT_TRUE(h.renderer);
  EXPECT_FALSE(h.renderer->drawsToScreen());
  EXPECT_EQ(fw::GetWindow(h.ctx.engine()), nullptr);
  fw::Status s = h.ctx.engine().scenes().LoadSceneNow(0);
  ASSERT_TRUE(s) << s.error();
  h.ctx.Seconds(2.0);
  // The test clock steps 60 frames a second: 2.0 s gives 120 frames.
  EXPECT_EQ(h.renderer->framesPresented(), 120u);
  const fw::RenderStats& st = h.renderer->stats();
  EXPECT_EQ(st.cameras, 1);
  EXPECT_GT(st.visibleObjects, 5);
  EXPECT_GT(st.triangles, 1000);
  EXPECT_GT(st.shadowCasters, 0);
  EXPECT_GT(st.particles, 0);
  // A lower bound: each visible object and each shadow caster costs at least one draw, plus one
  // more. With 6 visible and 3 casters that means 10 or more.
  EXPECT_GE(st.drawCalls, st.visibleObjects + st.shadowCasters + 1);
  // The scene's environment reached the renderer, and the orbit camera drives the real one.
  EXPECT_TRUE(h.renderer->renderSettings().skybox);
  EXPECT_TRUE(h.renderer->renderSettings().fog);
  auto* brain = h.ctx.world().FindObjectOfType<fw::CameraBrain>();
  ASSERT_TRUE(brain && brain->activeVirtualCamera());
  EXPECT_FLOAT_EQ(fw::Camera::main()->fieldOfView, brain->activeVirtualCamera()->lens.fieldOfView);
  // A screenshot request without pixels is logged and, asked to, still ends the run.
  h.renderer->ScheduleScreenshot("/tmp/never.png", 0, true);
  // The delay of 0 makes the request due in this very frame.
  h.ctx.Frame();
  EXPECT_TRUE(h.ctx.engine().quitRequested());
  EXPECT_TRUE(h.ctx.log().Contains("not taken"));
}

TEST(NullRenderer, WithoutStatisticsAFrameCullsAndCountsNothing) {
  Headless h(false);
  ASSERT_TRUE(h.ctx.engine().scenes().LoadSceneNow(0));
  h.ctx.Seconds(0.5);
  // Frames are still presented, 30 in 0.5 s, while the counted total stays at 0.
  EXPECT_EQ(h.renderer->framesPresented(), 30u);
  EXPECT_EQ(h.renderer->totals().frames, 0u);
  EXPECT_EQ(h.renderer->stats().drawCalls, 0);
  EXPECT_TRUE(h.renderer->lastFrame().views.empty());
  // Switched back on, the next frame is counted as before.
  auto* null = dynamic_cast<fw::NullRenderer*>(h.renderer);
  // The switch is reached through the concrete type, so a null here means another renderer was
  // installed.
  ASSERT_TRUE(null);
  null->SetCounting(true);
  h.ctx.Frame();
  // Exactly 1: the 30 frames that ran uncounted are not added afterwards.
  EXPECT_EQ(h.renderer->totals().frames, 1u);
  EXPECT_GT(h.renderer->stats().visibleObjects, 5);
  // And off again, nothing of that frame is kept to point at objects destroyed since.
  null->SetCounting(false);
  h.ctx.Frame();
  EXPECT_TRUE(h.renderer->lastFrame().views.empty());
  EXPECT_EQ(h.renderer->stats().visibleObjects, 0);
}

TEST(NullRenderer, SunSwitchAndLayersChangeWhatIsDrawn) {
  Headless h;
  ASSERT_TRUE(h.ctx.engine().scenes().LoadSceneNow(0));
  h.ctx.Frame();
  // Baselines from the untouched scene, so that the checks below need no fixed object counts.
  int casters = h.renderer->stats().shadowCasters;
  int visible = h.renderer->stats().visibleObjects;
  ASSERT_GT(casters, 0);
  h.ctx.world().Find("Sun")->SetActive(false);  // a level without sun light
  h.ctx.Frame();
  EXPECT_EQ(h.renderer->lastFrame().sun, nullptr);
  EXPECT_EQ(h.renderer->stats().shadowCasters, 0);
  fw::Camera* cam = fw::Camera::main();
  h.ctx.world().Find("Rider")->SetLayer(5);
  // The mask holds one bit per layer. Clearing bit 5 hides what is on layer 5 and leaves the other
  // layers as they were; the rider counts as one visible object, hence one fewer.
  cam->cullingMask &= ~(1u << 5);
  h.ctx.Frame();
  EXPECT_EQ(h.renderer->stats().visibleObjects, visible - 1);
}

TEST(QualitySettings, ChangingTheLevelChangesWhatTheRendererDoes) {
  Headless h;
  ASSERT_TRUE(h.ctx.engine().scenes().LoadSceneNow(0));
  fw::QualitySettings::SetQualityLevel(2);
  h.ctx.Frame();
  EXPECT_EQ(h.renderer->quality().level, 2);
  EXPECT_EQ(h.renderer->quality().current.antiAliasing, 4);
  int highCasters = h.renderer->stats().shadowCasters;
  EXPECT_GT(highCasters, 0);
  // Asserted before going down to level 0, so that the missing shadows there are the work of the
  // level and not of the scene.
  ASSERT_TRUE(h.renderer->lastFrame().views.at(0).shadows);

  fw::QualitySettings::SetQualityLevel(0);
  h.ctx.Frame();
  const fw::QualityLevel& low = h.renderer->quality().current;
  EXPECT_EQ(low.shadows, fw::ShadowQuality::Disable);
  EXPECT_EQ(low.antiAliasing, 0);
  EXPECT_LT(low.renderScale, 1.0f);
  EXPECT_FALSE(h.renderer->lastFrame().views.at(0).shadows);
  EXPECT_EQ(h.renderer->stats().shadowCasters, 0);

  // Back up to 1 without the expensive part keeps the anti-aliasing of level 0.
  fw::QualitySettings::SetQualityLevel(1, false);
  EXPECT_EQ(fw::QualitySettings::antiAliasing(), 0);
  // Shadows are not held back by the false: they go from Disable to HardOnly at once.
  EXPECT_EQ(fw::QualitySettings::shadows(), fw::ShadowQuality::HardOnly);
  // Then the single switches a weak device gets, one by one.
  uint64_t version = h.renderer->quality().version;
  fw::QualitySettings::SetShadows(fw::ShadowQuality::Disable);
  fw::QualitySettings::SetGlobalTextureMipmapLimit(3);
  fw::QualitySettings::SetStreamingMipmapsActive(true);
  fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::Disable);
  fw::QualitySettings::SetAntiAliasing(3);  // rounds down to 2
  fw::QualitySettings::SetMaxQueuedFrames(1);
  fw::QualitySettings::SetTargetFrameRate(30);
  fw::QualitySettings::SetVSyncCount(0);
  // The version has to grow when settings change; the check does not fix by how much.
  EXPECT_GT(h.renderer->quality().version, version);
  EXPECT_EQ(fw::QualitySettings::antiAliasing(), 2);
  EXPECT_EQ(h.renderer->quality().current.globalTextureMipmapLimit, 3);
  EXPECT_TRUE(h.renderer->quality().streamingMipmapsActive);
  EXPECT_EQ(h.renderer->quality().maxQueuedFrames, 1);
  EXPECT_EQ(h.renderer->quality().targetFrameRate, 30);
  fw::QualitySettings::SetTargetFrameRate(0);
  // A target of 0 is not kept as it is but reads back as -1.
  EXPECT_EQ(fw::QualitySettings::targetFrameRate(), -1);
  h.ctx.Frame();
  // The single switch wins over the level: level 1 had brought hard shadows, yet no caster is
  // drawn.
  EXPECT_EQ(h.renderer->stats().shadowCasters, 0);

  fw::QualitySettings::SetQualityLevel(7);
  // The level before was 1, so landing on 2 shows that 7 is brought down to the top level and not
  // ignored.
  EXPECT_EQ(fw::QualitySettings::GetQualityLevel(), 2);
  EXPECT_TRUE(h.ctx.log().Contains("quality level 7 does not exist"));
}

// The camera stays at its default place and sees along +z: the boxes at 10 and 200 are in view,
// the one at -10 is not. With the draw distance cut to 100, only the box at 10 remains.
TEST(QualitySettings, DrawDistanceCullsFarObjects) {
  Headless h;
  fw::GameObject* camGo = h.ctx.Spawn("Cam");
  camGo->AddComponent<fw::Camera>();
  auto* near = h.ctx.Spawn("Near")->AddComponent<fw::MeshRenderer>();
  near->mesh = "Box";
  near->transform().SetPosition({0, 0, 10});
  auto* far = h.ctx.Spawn("Far")->AddComponent<fw::MeshRenderer>();
  far->mesh = "Box";
  far->transform().SetPosition({0, 0, 200});
  auto* behind = h.ctx.Spawn("Behind")->AddComponent<fw::MeshRenderer>();
  behind->mesh = "Box";
  behind->transform().SetPosition({0, 0, -10});
  fw::QualitySettings::SetQualityLevel(2);
  h.ctx.Frame();
  EXPECT_EQ(h.renderer->stats().visibleObjects, 2);
  EXPECT_EQ(h.renderer->stats().culledObjects, 1);  // the one behind the camera
  fw::QualitySettings::SetDrawDistance(100);
  h.ctx.Frame();
  EXPECT_EQ(h.renderer->stats().visibleObjects, 1);
}

TEST(Renderer, UiDrawListAndOverlaysAreCounted) {
  Headless h;
  fw::UiDrawList list;
  list.vertices.resize(4);
  // Two triangles sharing the edge 0-2, so 6 indices over 4 vertices. No scene or camera is
  // present, which leaves this one command to account for the whole count: 1 draw call, 6 / 3 = 2
  // triangles.
  list.indices = {0, 1, 2, 0, 2, 3};
  list.commands.push_back({nullptr, 0, 6, {0, 0, -1, -1}});
  h.renderer->SetUiDrawList(&list);
  h.ctx.Frame();
  EXPECT_EQ(h.renderer->stats().drawCalls, 1);
  EXPECT_EQ(h.renderer->stats().triangles, 2);
  int calls = 0;
  h.renderer->SetUiDrawListProvider([&] {
    ++calls;
    return &list;
  });
  h.ctx.Frames(2);
  // The provider is asked once per frame.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(h.renderer->AddOverlay([] {}), 1);
}

// No presentation is added to this engine, yet values written through the static settings must
// still read back.
TEST(RenderSettings, WithoutARendererSettingsAreKeptAside) {
  fw::testing::TestContext ctx;
  fw::QualitySettings::SetTargetFrameRate(25);
  EXPECT_EQ(fw::QualitySettings::targetFrameRate(), 25);
  fw::QualitySettings::SetTargetFrameRate(-1);
  fw::RenderSettings::Current().fog = false;
  EXPECT_FALSE(fw::RenderSettings::Current().fog);
}

}  // namespace
