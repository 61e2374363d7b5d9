/*
 * Runs the engine with a real OpenGL window and compares what the renderer reports, holds on the
 * GPU and draws with what the quality settings ask for. A GL test first lets RerunUnderXvfb decide
 * where it runs, then builds a GlEngine, or a LitScene that wraps one with a small scene in it.
 * From there the pattern is to change a static QualitySettings value, run a frame so that the
 * renderer picks it up, and read applied(), stats(), DescribeTexture() or a captured image.
 * Reading before that frame would show the previous settings. The software rasteriser check needs
 * no window and just walks a table of strings.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "engine/tween/tween_manager.h"
#include "support/xvfb_rerun.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/software_rasterizer.h"
#include "engine/render/presentation.h"
#include "engine/render/scene_lighting.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/scene_manager.h"

namespace fw {

// Records the application callbacks the window forwards.
class FocusProbe : public Component {
  FW_COMPONENT(FocusProbe)
 public:
  // Losses of focus are counted, gains are not: OnApplicationFocus(true) adds 0. Pausing and
  // resuming have a counter apiece, so a test can tell a missing callback from a repeated one.
  int focusLost = 0, paused = 0, resumed = 0;
  void OnApplicationFocus(bool focused) override { focusLost += focused ? 0 : 1; }
  // The conditional picks one of the two counters as an lvalue, and the increment then applies to
  // that counter.
  void OnApplicationPause(bool p) override { (p ? paused : resumed)++; }
};
FW_REGISTER_COMPONENT(FocusProbe)

}  // namespace fw

namespace {

// Owns an engine with a 640 x 360 window. The gl and window pointers are borrowed from the engine
// and start as null, so a test asserts on them before use.
struct GlEngine {
  fw::Engine engine;
  fw::GlRenderer* gl = nullptr;
  fw::Window* window = nullptr;
  // The engine takes its settings at construction, so a lambda called on the spot fills them in
  // within the initialiser list. The manual step of 1/60 s keeps the frame time independent of how
  // fast the machine draws.
  GlEngine() : engine([] {
      fw::EngineSettings s;
      s.headless = false;
      s.manualFrameSeconds = 1.0 / 60.0;
      s.buildScenes = {"Scenes/Demo"};
      return s;
    }()) {
    fw::PresentationSettings p;
    p.headless = false;
    p.window.width = 640;
    p.window.height = 360;
    p.watchdogSeconds = 0;
    fw::AddTweenSystem(engine);  // the demo scene carries authored tweens
    // A constructor cannot use ASSERT, which returns from the function, so a failure is recorded
    // here and construction goes on. The test body stops later at its own check of gl.
    fw::Status s = fw::AddPresentation(engine, p);
    EXPECT_TRUE(s) << s.error();
    // The cast gives null when the presentation chose another kind of renderer, which the tests
    // then catch with ASSERT_TRUE.
    gl = dynamic_cast<fw::GlRenderer*>(fw::GetRenderer(engine));
    window = fw::GetWindow(engine);
  }
};

// Two halves share one window: first the quality levels and single overrides as the renderer
// applied them, then SDL events on their way to listeners, components and the engine.
TEST(GlRenderer, QualityReachesTheGpuAndTheWindowForwardsEvents) {
  int rc = 0;
  std::string log;
  // A true result means the outcome is already in rc and this process must not go on to open a
  // window. The string repeats the test's full name, so the two have to be renamed together.
  if (fw::testing::RerunUnderXvfb("GlRenderer.QualityReachesTheGpuAndTheWindowForwardsEvents", rc, log)) {
    if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;
    return;
  }
  GlEngine g;
  ASSERT_TRUE(g.gl && g.window);
  ASSERT_TRUE(g.engine.scenes().LoadSceneNow(0));
  EXPECT_EQ(g.engine.screen().width, 640);
  EXPECT_EQ(g.engine.screen().height, 360);

  // Level 0 draws the scene at three quarters of the window: 640 x 0.75 = 480 and 360 x 0.75 =
  // 270. It also has no multisampling and no shadow map, hence the zeros.
  fw::QualitySettings::SetQualityLevel(0);
  g.engine.Frame();
  EXPECT_EQ(g.gl->applied().msaaSamples, 0);
  EXPECT_EQ(g.gl->applied().shadowMapSize, 0);
  EXPECT_EQ(g.gl->applied().sceneSize, glm::ivec2(480, 270));
  EXPECT_EQ(g.gl->applied().textureMipLimit, 1);

  fw::QualitySettings::SetQualityLevel(2);
  g.engine.Frame();
  // A lower bound, because the sample count that is granted depends on the driver.
  EXPECT_GE(g.gl->applied().msaaSamples, 2);
  EXPECT_EQ(g.gl->applied().shadowMapSize, 2048);
  EXPECT_EQ(g.gl->applied().sceneSize, glm::ivec2(640, 360));
  // Single settings changed after the level override what the level chose, and the next frame has
  // to show the overrides.
  fw::QualitySettings::SetAntiAliasing(0);
  fw::QualitySettings::SetGlobalTextureMipmapLimit(3);
  fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::Disable);
  g.engine.Frame();
  EXPECT_EQ(g.gl->applied().msaaSamples, 0);
  EXPECT_EQ(g.gl->applied().textureMipLimit, 3);
  EXPECT_FLOAT_EQ(g.gl->applied().maxAnisotropy, 1.0f);

  fw::Image frame;
  ASSERT_TRUE(g.gl->CaptureFrame(frame));
  EXPECT_EQ(frame.width, 640);
  std::set<uint32_t> colours;
  // Looks at one pixel in 17, about 13,500 of the 230,400. The step is a multiple of 4 bytes, so i
  // stays on a red byte. Counting distinct packed colours tells a drawn scene from a blank or flat
  // frame.
  for (size_t i = 0; i < frame.rgba.size(); i += 4 * 17)
    colours.insert((uint32_t(frame.rgba[i]) << 16) | (uint32_t(frame.rgba[i + 1]) << 8) | frame.rgba[i + 2]);
  EXPECT_GT(colours.size(), 100u);

  // Events: listeners see everything first; focus and minimise reach the components.
  auto* probe = g.engine.world().CreateObject("Probe")->AddComponent<fw::FocusProbe>();
  g.engine.Frame();  // started, so that broadcasts reach it
  int seen = 0;
  g.window->AddEventListener([&](const SDL_Event& e) { seen += e.type == SDL_USEREVENT ? 1 : 0; });
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  // The event carries the id of this window, as a real one from SDL would.
  w.window.windowID = SDL_GetWindowID(g.window->handle());
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // SDL copies the event into its queue, so the same struct can be changed and pushed again
  // straight away.
  SDL_PushEvent(&w);
  w.window.event = SDL_WINDOWEVENT_MINIMIZED;
  SDL_PushEvent(&w);
  // One frame handles the three queued events together: the user event reaches the listener, the
  // focus loss and the minimise reach the probe.
  g.engine.Frame();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(probe->focusLost, 1);
  EXPECT_EQ(probe->paused, 1);
  EXPECT_TRUE(g.engine.applicationPaused());
  w.window.event = SDL_WINDOWEVENT_RESTORED;
  SDL_PushEvent(&w);
  g.engine.Frame();
  EXPECT_EQ(probe->resumed, 1);
  // Quitting comes last, since the engine then holds a quit request and the test has no more
  // frames to run.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  g.engine.Frame();
  EXPECT_TRUE(g.engine.quitRequested());
}

// Follows two savings through their conditions: drawing straight to the window, and reusing the
// shadow map. The later counts build on the earlier ones, so the order of the moves matters.
TEST(GlRenderer, DrawsDirectWithoutMultisamplingAndKeepsTheShadowMapWhileNothingMoves) {
  int rc = 0;
  std::string log;
  if (fw::testing::RerunUnderXvfb("GlRenderer.DrawsDirectWithoutMultisamplingAndKeepsTheShadowMapWhileNothingMoves", rc, log)) {
    if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;
    return;
  }
  GlEngine g;
  ASSERT_TRUE(g.gl);
  fw::World& w = g.engine.world();
  fw::GameObject* cam = w.CreateObject("Camera");
  cam->transform().SetPosition({0, 3, -8});
  cam->transform().SetEulerAngles({15, 0, 0});
  cam->AddComponent<fw::Camera>();
  fw::GameObject* sun = w.CreateObject("Sun");
  sun->transform().SetEulerAngles({50, 30, 0});
  sun->AddComponent<fw::Light>();
  fw::GameObject* box = w.CreateObject("Box");
  box->AddComponent<fw::MeshRenderer>()->mesh = "Box";
  fw::GameObject* ground = w.CreateObject("Ground");
  ground->transform().SetLocalScale({20, 1, 20});
  auto* groundRenderer = ground->AddComponent<fw::MeshRenderer>();
  groundRenderer->mesh = "Plane";
  groundRenderer->castShadows = false;

  // The level is set first and the two overrides after it, which gives full scale without
  // multisampling, the combination that draws direct.
  fw::QualitySettings::SetQualityLevel(2);
  fw::QualitySettings::SetRenderScale(1);
  fw::QualitySettings::SetAntiAliasing(0);
  g.engine.Frame();
  EXPECT_TRUE(g.gl->applied().drawsDirect);
  // Each condition is broken on its own: first the scale with no multisampling, then multisampling
  // at full scale. Either one takes the scene off the direct path.
  fw::QualitySettings::SetRenderScale(0.5f);
  g.engine.Frame();
  EXPECT_FALSE(g.gl->applied().drawsDirect);
  fw::QualitySettings::SetRenderScale(1);
  fw::QualitySettings::SetAntiAliasing(4);
  g.engine.Frame();
  EXPECT_FALSE(g.gl->applied().drawsDirect);
  EXPECT_GE(g.gl->applied().msaaSamples, 2);

  // A still scene: the map is drawn once and kept; a moving caster redraws it, a ground that
  // casts nothing is not in it.
  uint64_t before = g.gl->applied().shadowMapRenders;
  g.engine.RunFrames(5);
  EXPECT_EQ(g.gl->applied().shadowMapRenders, before);
  // The count is 1 because the box casts while the ground has castShadows off.
  EXPECT_EQ(g.gl->stats().shadowCasters, 1);
  box->transform().SetPosition({0.5f, 0, 0});
  g.engine.Frame();
  EXPECT_EQ(g.gl->applied().shadowMapRenders, before + 1);
  // A small camera move stays inside the shadow box's step; a long one moves the box.
  cam->transform().SetPosition({0, 3, -7.9f});
  g.engine.Frame();
  EXPECT_EQ(g.gl->applied().shadowMapRenders, before + 1);
  // The total is now before + 2: one redraw for the box that moved and one for this long camera
  // move. The short move added none.
  cam->transform().SetPosition({0, 3, 40});
  g.engine.Frame();
  EXPECT_EQ(g.gl->applied().shadowMapRenders, before + 2);

  // The picture is the same whether the scene resolved in one blit or drew direct.
  fw::Image msaa, direct;
  ASSERT_TRUE(g.gl->CaptureFrame(msaa));
  // Switching multisampling off at full scale returns to direct drawing. Nothing in the scene
  // moves between the two captures, so they can be compared pixel by pixel.
  fw::QualitySettings::SetAntiAliasing(0);
  g.engine.Frame();
  ASSERT_TRUE(g.gl->CaptureFrame(direct));
  ASSERT_EQ(msaa.rgba.size(), direct.rgba.size());
  size_t far = 0;
  // Compares the green byte of each pixel. A difference above 40 counts as far, and fewer than
  // 230,400 / 50 = 4,608 such pixels are accepted, which leaves room for the edges that
  // multisampling smooths.
  for (size_t i = 0; i < msaa.rgba.size(); i += 4)
    if (std::abs(int(msaa.rgba[i + 1]) - int(direct.rgba[i + 1])) > 40) ++far;
  EXPECT_LT(far, msaa.rgba.size() / 4 / 50) << "more than 2% of the pixels differ";

  // A CPU rasteriser samples without anisotropy (it stalls on surfaces seen edge-on).
  if (fw::NamesSoftwareRasterizer(g.gl->deviceName())) {
    // Even a forced setting has to leave the applied value at 1 on such a device.
    fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::ForceEnable);
    g.engine.Frame();
    EXPECT_FLOAT_EQ(g.gl->applied().maxAnisotropy, 1.0f);
  }
}

// The frames after the first present draw every shader variant once, one a frame, into a
// corner of the scene target: the picture of a still scene is the same while they run as
// after, and the warm-up ends.
TEST(GlRenderer, WarmsTheShaderVariantsWithoutTouchingThePicture) {
  int rc = 0;
  std::string log;
  if (fw::testing::RerunUnderXvfb("GlRenderer.WarmsTheShaderVariantsWithoutTouchingThePicture", rc, log)) {
    if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;
    return;
  }
  GlEngine g;
  ASSERT_TRUE(g.gl);
  fw::World& w = g.engine.world();
  fw::GameObject* cam = w.CreateObject("Camera");
  cam->transform().SetPosition({0, 3, -8});
  cam->transform().SetEulerAngles({15, 0, 0});
  auto* camera = cam->AddComponent<fw::Camera>();
  camera->clearFlags = fw::CameraClearFlags::SolidColor;
  camera->backgroundColor = {0.1f, 0.2f, 0.6f, 1};
  fw::GameObject* sun = w.CreateObject("Sun");
  sun->transform().SetEulerAngles({50, 30, 0});
  sun->AddComponent<fw::Light>();
  // A box in the middle: the corners show the background, where a stray warm-up draw would show.
  w.CreateObject("Box")->AddComponent<fw::MeshRenderer>()->mesh = "Box";
  fw::QualitySettings::SetQualityLevel(2);

  // Two frames are enough to start the warm-up and too few to finish it, so the capture below is
  // taken while variants are still being drawn.
  g.engine.RunFrames(2);
  EXPECT_GT(g.gl->applied().shaderVariantsWarmed, 0);
  fw::Image during, after;
  ASSERT_TRUE(g.gl->CaptureFrame(during));
  // With the two frames before, 42 have run, more than the 28 that one variant a frame needs.
  g.engine.RunFrames(40);
  // Three lit programs in eight states each, the sky, the particles with and without a
  // texture, the shadow map.
  EXPECT_EQ(g.gl->applied().shaderVariantsWarmed, 3 * 8 + 4);
  ASSERT_TRUE(g.gl->CaptureFrame(after));
  ASSERT_EQ(during.rgba.size(), after.rgba.size());
  size_t differ = 0;
  for (size_t i = 0; i < during.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(during.rgba[i + c]) - int(after.rgba[i + c])) > 8) {
        // The break makes a pixel count once however many of its channels differ by more than 8.
        ++differ;
        break;
      }
  EXPECT_EQ(differ, 0u);
  // The count must stand still from here, which shows that the warm-up does not start over.
  g.engine.RunFrames(5);
  EXPECT_EQ(g.gl->applied().shaderVariantsWarmed, 3 * 8 + 4);
}

// There is no sun in this scene, so light on the ground comes from the faint ambient term, the
// lamp and the torch. The test reads single pixels under and beside the two lights, then again
// with local lights switched off.
TEST(GlRenderer, PointAndSpotLightsLightANightScene) {
  int rc = 0;
  std::string log;
  if (fw::testing::RerunUnderXvfb("GlRenderer.PointAndSpotLightsLightANightScene", rc, log)) {
    if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;
    return;
  }
  GlEngine g;
  ASSERT_TRUE(g.gl);
  fw::World& w = g.engine.world();
  auto* env = w.CreateObject("Night")->AddComponent<fw::SceneLighting>();
  env->ambientLight = {0.02f, 0.02f, 0.03f, 1};
  // Called once ambientLight has its value, so that the night colour is what gets applied.
  env->Apply();
  fw::GameObject* cam = w.CreateObject("Camera");
  cam->transform().SetPosition({0, 6, -6});
  cam->transform().SetEulerAngles({45, 0, 0});
  auto* camera = cam->AddComponent<fw::Camera>();
  camera->clearFlags = fw::CameraClearFlags::SolidColor;
  camera->backgroundColor = {0, 0, 0, 1};
  fw::GameObject* ground = w.CreateObject("Ground");
  ground->transform().SetLocalScale({10, 1, 10});
  auto* r = ground->AddComponent<fw::MeshRenderer>();
  r->mesh = "Plane";
  auto white = std::make_shared<fw::Material>("white");
  r->SetMaterial(white);
  // A point lamp over the left of the view, a spot shining down on the right.
  fw::GameObject* lamp = w.CreateObject("Lamp");
  lamp->transform().SetPosition({-2.5f, 1.5f, 0});
  auto* point = lamp->AddComponent<fw::Light>();
  point->type = fw::LightType::Point;
  // At 1.5 above the ground, a range of 2.5 reaches 2 units sideways, as 2.5² - 1.5² = 2². The lit
  // disc runs from x = -4.5 to -0.5, which leaves the middle of the view outside it.
  point->range = 2.5f;
  point->intensity = 3;
  fw::GameObject* torch = w.CreateObject("Torch");
  torch->transform().SetPosition({2.5f, 3, 0});
  torch->transform().SetEulerAngles({90, 0, 0});
  auto* spot = torch->AddComponent<fw::Light>();
  spot->type = fw::LightType::Spot;
  // The torch hangs 3 above the ground, so its range reaches the surface with room to spare and
  // the cone, not the range, bounds the lit spot.
  spot->range = 8;
  spot->spotAngle = 40;
  spot->intensity = 3;

  // Takes a position as fractions of the picture and returns red + green + blue, 0 to 765. For
  // example (0.36, 0.5) is pixel (230, 180) at 640 x 360. Both fractions must stay below 1, as 1
  // would land just past the last column or row. It reads the picture already drawn, so a changed
  // setting needs a frame first.
  auto brightness = [&](float fx, float fy) {
    fw::Image img;
    EXPECT_TRUE(g.gl->CaptureFrame(img));
    int x = static_cast<int>(fx * static_cast<float>(img.width)), y = static_cast<int>(fy * static_cast<float>(img.height));
    const uint8_t* p = img.Pixel(x, y);
    return p[0] + p[1] + p[2];
  };
  fw::QualitySettings::SetQualityLevel(2);
  g.engine.RunFrames(2);
  // The lamp and the torch are about 0.14 of the width either side of the middle.
  int underLamp = brightness(0.36f, 0.5f), underSpot = brightness(0.64f, 0.5f);
  // The middle lies between the two lights, and the other point is in the torch's column but at
  // another height in the picture. Both must be under a third as bright as the lit point they are
  // compared with.
  int between = brightness(0.5f, 0.5f), outsideSpot = brightness(0.64f, 0.15f);
  EXPECT_GT(underLamp, 150);
  EXPECT_GT(underSpot, 150);
  EXPECT_LT(between, underLamp / 3);
  EXPECT_LT(outsideSpot, underSpot / 3);
  // Without local lights the same view is nearly black.
  fw::QualitySettings::SetPixelLightCount(0);
  g.engine.Frame();
  EXPECT_LT(brightness(0.36f, 0.5f), 40);
  EXPECT_LT(brightness(0.64f, 0.5f), 40);
}

// Draws twelve props one by one, marks them static, lets the renderer batch them and compares the
// two pictures. Camera, light and material stay the same, so a difference comes from the batching.
TEST(GlRenderer, StaticBatchesLookTheSameAsTheLooseProps) {
  int rc = 0;
  std::string log;
  if (fw::testing::RerunUnderXvfb("GlRenderer.StaticBatchesLookTheSameAsTheLooseProps", rc, log)) {
    if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;
    return;
  }
  GlEngine g;
  ASSERT_TRUE(g.gl);
  fw::World& w = g.engine.world();
  fw::GameObject* cam = w.CreateObject("Camera");
  cam->transform().SetPosition({0, 4, -9});
  cam->transform().SetEulerAngles({20, 0, 0});
  cam->AddComponent<fw::Camera>();
  fw::GameObject* sun = w.CreateObject("Sun");
  sun->transform().SetEulerAngles({50, 30, 0});
  sun->AddComponent<fw::Light>();
  auto stone = std::make_shared<fw::Material>("stone");
  stone->color = {0.8f, 0.5f, 0.3f, 1};
  std::vector<fw::MeshRenderer*> props;
  const char* meshes[] = {"Box", "Sphere", "Cylinder", "Wedge"};
  for (int i = 0; i < 12; ++i) {
    fw::GameObject* go = w.CreateObject("Prop");
    // Four columns by three rows, 2.5 apart, with the columns centred on x = 0. Prop 5 is in
    // column 1, row 1, at x = -1.25 and z = 2.5.
    go->transform().SetPosition({(i % 4) * 2.5f - 3.75f, 0.5f, (i / 4) * 2.5f});
    go->transform().SetEulerAngles({0, i * 25.0f, 0});
    // Some mirrored: their triangles turn over when baked and must still face out.
    go->transform().SetLocalScale({i % 3 == 0 ? -1.0f : 1.0f, 1, 1});
    auto* r = go->AddComponent<fw::MeshRenderer>();
    r->mesh = meshes[i % 4];
    r->SetMaterial(stone);
    props.push_back(r);
  }
  fw::QualitySettings::SetQualityLevel(2);
  fw::QualitySettings::SetAntiAliasing(0);
  g.engine.RunFrames(2);
  fw::Image loose, batched;
  ASSERT_TRUE(g.gl->CaptureFrame(loose));
  // The flag is set after the loose picture is taken, and the frames that follow give the renderer
  // the chance to build its batches.
  for (auto* r : props) r->isStatic = true;
  g.engine.RunFrames(2);
  EXPECT_GE(g.gl->stats().staticBatches, 1);
  for (auto* r : props) EXPECT_TRUE(r->inStaticBatch());
  ASSERT_TRUE(g.gl->CaptureFrame(batched));
  // When the variable is set, both pictures are written under the directory it names, to be looked
  // at by eye. Unset, the test writes nothing.
  if (const char* dump = std::getenv("FW_TEST_DUMP")) {
    EXPECT_TRUE(fw::SavePng(loose, std::string(dump) + "/loose.png"));
    EXPECT_TRUE(fw::SavePng(batched, std::string(dump) + "/batched.png"));
  }
  ASSERT_EQ(loose.rgba.size(), batched.rgba.size());
  size_t differ = 0, lit = 0;
  for (size_t i = 0; i < loose.rgba.size(); i += 4) {
    // Adds the red and green differences, and a pixel counts as changed above 24 in total.
    int d = std::abs(int(loose.rgba[i]) - int(batched.rgba[i])) + std::abs(int(loose.rgba[i + 1]) - int(batched.rgba[i + 1]));
    differ += d > 24 ? 1 : 0;
    lit += loose.rgba[i] > 100 ? 1 : 0;
  }
  // Two empty pictures would match perfectly, so at least 1% of the loose one, 2,304 pixels, must
  // first be exceeded by pixels with a red value over 100.
  EXPECT_GT(lit, loose.rgba.size() / 4 / 100) << "the props should fill part of the view";
  EXPECT_LT(differ, loose.rgba.size() / 4 / 200) << "more than 0.5% of the pixels changed";
}

// The names are matched inside longer strings and without regard to case, as "LLVMPIPE" shows. An
// empty string counts as hardware.
TEST(SoftwareRasterizer, IsToldFromTheRendererString) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"Mesa X11 swrast", true},
      {"LLVMPIPE", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"Adreno (TM) 640", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::NamesSoftwareRasterizer(c.renderer), c.software) << c.renderer;
}

}  // namespace

// The switches a weak device turns, each observed in what GL holds or was asked to draw.
namespace {

// A macro and not a function, because the skip, the assertion and the return must all leave the
// test that uses it. The do-while makes it one statement and keeps rc and log out of the test's
// scope. It goes first in a test, before a LitScene opens a window.
#define FW_RUN_UNDER_XVFB(name)                                          \
  do {                                                                   \
    int rc = 0;                                                          \
    std::string log;                                                     \
    if (fw::testing::RerunUnderXvfb(name, rc, log)) {                    \
      if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";        \
      ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;          \
      return;                                                            \
    }                                                                    \
  } while (0)

// A camera over a few textured boxes under the sun, one of them moving each frame (so the
// shadow map is drawn again whenever shadows are on).
struct LitScene {
  // Declared first, so the engine exists before the constructor fills its world and is destroyed
  // after the other members.
  GlEngine g;
  // Borrowed pointers to renderers that live in the engine's world.
  std::vector<fw::MeshRenderer*> boxes;
  fw::MaterialPtr material = std::make_shared<fw::Material>("crate");
  // Counts calls to Frame() and gives the moving box its height.
  int frames = 0;
  // boxCount must be at least 1, since Frame() moves boxes[0]. The boxes share one material, so
  // changing that material changes them together. Three boxes stand at x = -1.5, 0 and 1.5.
  explicit LitScene(int boxCount = 3, int textureSize = 64) {
    fw::World& w = g.engine.world();
    fw::GameObject* cam = w.CreateObject("Camera");
    cam->transform().SetPosition({0, 3, -8});
    cam->transform().SetEulerAngles({15, 0, 0});
    cam->AddComponent<fw::Camera>();
    w.CreateObject("Sun")->AddComponent<fw::Light>()->transform().SetEulerAngles({50, 30, 0});
    material->texture = std::make_shared<fw::Texture>(Checker(textureSize, "crate"));
    for (int i = 0; i < boxCount; ++i) {
      fw::GameObject* box = w.CreateObject("Box");
      box->transform().SetPosition({static_cast<float>(i) * 1.5f - 1.5f, 0, 0});
      auto* r = box->AddComponent<fw::MeshRenderer>();
      r->mesh = "Box";
      r->SetMaterial(material);
      boxes.push_back(r);
    }
  }
  // Makes an opaque square image of 4-pixel checks. Pixel (4, 0) has 1 + 0 = 1, odd, and becomes
  // (230, 230, 25); pixel (0, 0) is even and becomes (40, 40, 215).
  static fw::ImagePtr Checker(int size, std::string name) {
    auto image = std::make_shared<fw::Image>();
    image->width = image->height = size;
    image->name = std::move(name);
    // The sides are widened before they are multiplied, so the byte count is not worked out in
    // int.
    image->rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        uint8_t v = ((x / 4 + y / 4) % 2) ? 230 : 40;
        uint8_t* p = image->Pixel(x, y);
        p[0] = v, p[1] = v, p[2] = static_cast<uint8_t>(255 - v), p[3] = 255;
      }
    return image;
  }
  // The box climbs by 0.01 a frame from 0 to 0.19 and then drops back to 0. Two frames in a row
  // thus have different heights, and the shadow caster has moved whenever a frame is drawn.
  // Calling g.engine.Frame() directly would leave it still.
  void Frame() {
    ++frames;
    boxes[0]->transform().SetPosition({-1.5f, 0.01f * static_cast<float>(frames % 20), 0});
    g.engine.Frame();
  }
  // Needs a non-null gl, which the tests assert first. It hands out a reference, so a number to be
  // compared across frames is copied before the next one.
  const fw::GlRenderer::Applied& applied() const { return g.gl->applied(); }
};

TEST(GlRendererSteps, EachQualityRowReachesTheTargetsTheShadowPassAndTheTextures) {
  FW_RUN_UNDER_XVFB("GlRendererSteps.EachQualityRowReachesTheTargetsTheShadowPassAndTheTextures");
  struct Case {
    int level;
    bool multisampled, shadowPass;
    int topTextureWidth;  // of a 64-pixel texture
    glm::ivec2 scene;
  } cases[] = {
      {0, false, false, 32, {480, 270}},
      {1, true, true, 64, {640, 360}},
      {2, true, true, 64, {640, 360}},
      {0, false, false, 32, {480, 270}},  // and back down
  };
  // One scene serves the whole table, so the last row also checks that going down from level 2
  // gives up the multisampled target and the shadow pass. The 64-pixel texture goes back to 64 / 2
  // = 32 as well.
  LitScene s;
  ASSERT_TRUE(s.g.gl);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    fw::QualitySettings::SetQualityLevel(c.level);
    s.Frame();
    s.Frame();
    EXPECT_EQ(s.g.gl->MultisampledTargets() > 0, c.multisampled);
    EXPECT_EQ(s.applied().shadowPassDraws > 0, c.shadowPass);
    EXPECT_EQ(s.g.gl->DescribeTexture(*s.material->texture->image()).width, c.topTextureWidth);
    EXPECT_EQ(s.applied().sceneSize, c.scene);
  }
}

TEST(GlRendererSteps, ShadowsOffDrawNoShadowPass) {
  FW_RUN_UNDER_XVFB("GlRendererSteps.ShadowsOffDrawNoShadowPass");
  LitScene s;
  ASSERT_TRUE(s.g.gl);
  fw::QualitySettings::SetQualityLevel(2);
  s.Frame();
  s.Frame();
  // Copied as plain numbers, because the frames below change what applied() reports.
  const int shadowDraws = s.applied().shadowPassDraws;
  const int withShadows = s.applied().drawCalls;
  EXPECT_EQ(shadowDraws, 3) << "every box casts";
  EXPECT_EQ(s.g.gl->stats().shadowCasters, 3);

  fw::QualitySettings::SetShadows(fw::ShadowQuality::Disable);
  uint64_t maps = s.applied().shadowMapRenders;
  for (int i = 0; i < 4; ++i) s.Frame();  // a caster moves every frame
  EXPECT_EQ(s.applied().shadowPassDraws, 0);
  EXPECT_EQ(s.applied().shadowMapRenders, maps);
  EXPECT_EQ(s.applied().shadowMapSize, 0);
  // The draw count includes the shadow pass, so without it exactly those 3 draws are gone and the
  // visible ones remain.
  EXPECT_EQ(s.applied().drawCalls, withShadows - shadowDraws);
  EXPECT_EQ(s.g.gl->stats().shadowCasters, 0);
}

// Checks the texture settings on what was uploaded, in three steps that share one scene: size and
// memory under the mip limit, uploads spread over frames, then anisotropy on one of the streamed
// textures.
TEST(GlRendererSteps, MipLimitStreamingAndAnisotropyReachTheUploadedTextures) {
  FW_RUN_UNDER_XVFB("GlRendererSteps.MipLimitStreamingAndAnisotropyReachTheUploadedTextures");
  LitScene s(3, 256);
  ASSERT_TRUE(s.g.gl);
  const fw::Image& image = *s.material->texture->image();
  fw::QualitySettings::SetQualityLevel(2);
  fw::QualitySettings::SetGlobalTextureMipmapLimit(0);
  s.Frame();
  fw::GlRenderer::UploadedTexture full = s.g.gl->DescribeTexture(image);
  // Read before the limit changes, as it is the larger half of the ratio below.
  int64_t fullBytes = s.g.gl->textureMemory().mipmappedBytes;
  EXPECT_EQ(full.width, 256);
  // 256, 128 and so on down to 1 makes nine levels.
  EXPECT_EQ(full.levels, 9);

  // The weak device's three: the top three levels skipped, uploads spread over frames, no
  // anisotropy.
  fw::QualitySettings::SetGlobalTextureMipmapLimit(3);
  fw::QualitySettings::SetStreamingMipmapsActive(true);
  fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::Disable);
  s.Frame();
  fw::GlRenderer::UploadedTexture reduced = s.g.gl->DescribeTexture(image);
  // Skipping three levels leaves 256 / 8 = 32 as the top one, and 32 down to 1 makes six levels.
  EXPECT_EQ(reduced.width, 32);
  EXPECT_EQ(reduced.height, 32);
  EXPECT_EQ(reduced.levels, 6);
  EXPECT_FLOAT_EQ(reduced.anisotropy, 1.0f);
  // The full chain has 87,381 texels and the reduced one 1,365, a ratio of about 64.02.
  double ratio = static_cast<double>(fullBytes) / static_cast<double>(s.g.gl->textureMemory().mipmappedBytes);
  EXPECT_NEAR(ratio, 64.0, 1.0) << "a level's memory is an 8th of each side";

  // Streaming: five new textures come in two a frame, drawn white until then.
  std::vector<fw::ImagePtr> fresh;
  for (int i = 0; i < 5; ++i) {
    fresh.push_back(LitScene::Checker(64, "fresh " + std::to_string(i)));
    auto m = std::make_shared<fw::Material>("fresh");
    m->texture = std::make_shared<fw::Texture>(fresh.back());
    s.boxes[static_cast<size_t>(i % 3)]->SetMaterial(m);
    // The three boxes take five materials in turn, so the first two are replaced by the fourth and
    // fifth. These extra objects keep all five textures in use, and thus due for upload.
    auto* r = s.g.engine.world().CreateObject("Extra")->AddComponent<fw::MeshRenderer>();
    r->mesh = "Box";
    r->SetMaterial(m);
  }
  auto resident = [&] {
    int n = 0;
    for (const auto& f : fresh) n += s.g.gl->DescribeTexture(*f).resident ? 1 : 0;
    return n;
  };
  int seen[3] = {};
  // One sample after each of three frames. With two uploads a frame the five textures give 2, 4
  // and 5.
  for (int& n : seen) {
    s.Frame();
    n = resident();
  }
  EXPECT_EQ(seen[0], 2);
  EXPECT_EQ(seen[1], 4);
  EXPECT_EQ(seen[2], 5);

  // With the CPU rasteriser's guard lifted, the switch alone decides the filtering.
  s.g.gl->AllowAnisotropyOnSoftwareRasterizer(true);
  fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::ForceEnable);
  s.Frame();
  float forced = s.g.gl->DescribeTexture(*fresh[0]).anisotropy;
  fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::Disable);
  s.Frame();
  EXPECT_FLOAT_EQ(s.g.gl->DescribeTexture(*fresh[0]).anisotropy, 1.0f);
  // The skip comes after the check with filtering disabled, so that part is still tested on a
  // driver without the feature.
  if (forced <= 1.0f) GTEST_SKIP() << "this driver has no anisotropic filtering";
  EXPECT_GT(forced, 1.0f);
}

TEST(GlRendererSteps, OneQueuedFrameWaitsForThePreviousFrameBeforeSubmitting) {
  FW_RUN_UNDER_XVFB("GlRendererSteps.OneQueuedFrameWaitsForThePreviousFrameBeforeSubmitting");
  LitScene s;
  ASSERT_TRUE(s.g.gl);
  // The list returns to 1 at the end, so lowering the limit is tested as well as raising it.
  for (int queued : {1, 2, 3, 1}) {
    SCOPED_TRACE(queued);
    fw::QualitySettings::SetMaxQueuedFrames(queued);
    // Four frames let the queue settle at the new limit before anything is measured.
    for (int i = 0; i < 4; ++i) s.Frame();
    for (int i = 0; i < 3; ++i) {
      uint64_t waits = s.applied().fenceWaits;
      s.Frame();
      // The limit counts the frame being submitted: with 3 allowed, 2 earlier ones may still be
      // queued, and with 1 allowed, none.
      EXPECT_EQ(s.applied().framesQueuedAtSubmit, queued - 1);
      EXPECT_EQ(s.applied().fenceWaits, waits + 1) << "one earlier frame waited for per frame";
    }
  }
}

// Multisampling is switched on and off in turn at several scales. A reduced scale without it still
// needs a target apart from the window, and that target must have no multisampling.
TEST(GlRendererSteps, NoMultisampledTargetWithoutAntiAliasing) {
  FW_RUN_UNDER_XVFB("GlRendererSteps.NoMultisampledTargetWithoutAntiAliasing");
  struct Case {
    int samples;
    float scale;
    bool multisampled;
  } cases[] = {{4, 1, true}, {0, 1, false}, {4, 0.5f, true}, {0, 0.5f, false}, {2, 1, true}, {0, 0.75f, false}};
  LitScene s;
  ASSERT_TRUE(s.g.gl);
  fw::QualitySettings::SetQualityLevel(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.samples << " samples at scale " << c.scale);
    fw::QualitySettings::SetAntiAliasing(c.samples);
    fw::QualitySettings::SetRenderScale(c.scale);
    s.Frame();
    EXPECT_EQ(s.g.gl->MultisampledTargets() > 0, c.multisampled);
  }
}

TEST(GlRendererSteps, AMaterialSwitchedToTheSimplestLitProgramDrawsWithIt) {
  FW_RUN_UNDER_XVFB("GlRendererSteps.AMaterialSwitchedToTheSimplestLitProgramDrawsWithIt");
  LitScene s;
  ASSERT_TRUE(s.g.gl);
  fw::QualitySettings::SetQualityLevel(2);
  s.Frame();
  // Three boxes make three draws, and their shared material puts them under one program at a time,
  // so the two counters swap between 3 and 0.
  EXPECT_EQ(s.applied().standardDraws, 3);
  EXPECT_EQ(s.applied().simpleLitDraws, 0);

  ASSERT_TRUE(s.material->SetShaderByName("SimpleLit"));
  s.Frame();
  EXPECT_EQ(s.applied().standardDraws, 0);
  EXPECT_EQ(s.applied().simpleLitDraws, 3);

  // An unknown name gives a failed status whose message holds both the shader's name and the
  // material's. The material keeps the shader it had, and the frame below still draws with it.
  fw::Status missing = s.material->SetShaderByName("Mobile/Diffuse");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("Mobile/Diffuse"), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().find("crate"), std::string::npos) << missing.error();
  s.Frame();
  EXPECT_EQ(s.material->shader().name(), "SimpleLit");
  EXPECT_EQ(s.applied().simpleLitDraws, 3);
}

}  // namespace
