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
#include "engine/render/gl_renderer.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/scene_manager.h"

namespace fw {

// Records the application callbacks the window forwards.
class FocusProbe : public Component {
  FW_COMPONENT(FocusProbe)
 public:
  int focusLost = 0, paused = 0, resumed = 0;
  void OnApplicationFocus(bool focused) override { focusLost += focused ? 0 : 1; }
  void OnApplicationPause(bool p) override { (p ? paused : resumed)++; }
};
FW_REGISTER_COMPONENT(FocusProbe)

}  // namespace fw

namespace {

struct GlEngine {
  fw::Engine engine;
  fw::GlRenderer* gl = nullptr;
  fw::Window* window = nullptr;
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
    fw::Status s = fw::AddPresentation(engine, p);
    EXPECT_TRUE(s) << s.error();
    gl = dynamic_cast<fw::GlRenderer*>(fw::GetRenderer(engine));
    window = fw::GetWindow(engine);
  }
};

TEST(GlRenderer, QualityReachesTheGpuAndTheWindowForwardsEvents) {
  int rc = 0;
  std::string log;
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

  fw::QualitySettings::SetQualityLevel(0);
  g.engine.Frame();
  EXPECT_EQ(g.gl->applied().msaaSamples, 0);
  EXPECT_EQ(g.gl->applied().shadowMapSize, 0);
  EXPECT_EQ(g.gl->applied().sceneSize, glm::ivec2(480, 270));
  EXPECT_EQ(g.gl->applied().textureMipLimit, 1);

  fw::QualitySettings::SetQualityLevel(2);
  g.engine.Frame();
  EXPECT_GE(g.gl->applied().msaaSamples, 2);
  EXPECT_EQ(g.gl->applied().shadowMapSize, 2048);
  EXPECT_EQ(g.gl->applied().sceneSize, glm::ivec2(640, 360));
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
  w.window.windowID = SDL_GetWindowID(g.window->handle());
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&w);
  w.window.event = SDL_WINDOWEVENT_MINIMIZED;
  SDL_PushEvent(&w);
  g.engine.Frame();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(probe->focusLost, 1);
  EXPECT_EQ(probe->paused, 1);
  EXPECT_TRUE(g.engine.applicationPaused());
  w.window.event = SDL_WINDOWEVENT_RESTORED;
  SDL_PushEvent(&w);
  g.engine.Frame();
  EXPECT_EQ(probe->resumed, 1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  g.engine.Frame();
  EXPECT_TRUE(g.engine.quitRequested());
}

}  // namespace
