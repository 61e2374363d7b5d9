/*
 * Opens real log consoles in a window and judges them by screenshots. The test first restarts
 * itself under a virtual display if it needs one, then takes a picture of a plain light background
 * and compares later pictures with it, rectangle by rectangle. Consoles are opened and destroyed
 * in turn, with frames run in between so that each change reaches the screen and the shared ImGui
 * context before it is checked.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <stb_image.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/debug/imgui_layer.h"
#include "engine/debug/log_console.h"
#include "engine/render/camera.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "support/xvfb_rerun.h"

namespace {

namespace fs = std::filesystem;

// Pixels are packed as three bytes each, row after row, without padding. The vector stays empty if
// the screenshot could not be loaded.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// Mean absolute difference per channel of two pictures over a pixel rectangle.
double MeanDifference(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  // The right and bottom edges are exclusive, and the rectangle must hold at least one pixel or
  // the final division has a zero divisor.
  double sum = 0;
  size_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        // The width of the first picture serves for both, so they must have the same size. In a
        // 640 wide picture, pixel (2,1) starts at (640 + 2) * 3 = 1926.
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c);
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        ++n;
      }
  return sum / static_cast<double>(n);
}

// Owns an engine that presents to a window, plus the folder for its screenshots. The engine is
// declared first, so it is destroyed after the other members.
struct ConsoleOnScreen {
  fw::Engine engine{[] {
    fw::EngineSettings s;
    s.headless = false;
    s.manualFrameSeconds = 1.0 / 60.0;
    return s;
  }()};
  fw::Renderer* renderer = nullptr;
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / fmt::format("fw_console_gl_{}", ::getpid());
  int shots = 0;

  ConsoleOnScreen() {
    fw::PresentationSettings p;
    p.headless = false;
    p.window.width = 640;
    p.window.height = 360;
    p.watchdogSeconds = 0;
    fw::Status s = fw::AddPresentation(engine, p);
    EXPECT_TRUE(s) << s.error();
    renderer = fw::GetRenderer(engine);
    // A flat light picture: a dark console window over it changes every pixel it covers.
    auto* camera = engine.world().CreateObject("Camera")->AddComponent<fw::Camera>();
    camera->clearFlags = fw::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.9f, 0.9f, 0.85f, 1};
  }
  ~ConsoleOnScreen() {
    // With an error code the removal reports failure without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Each shot gets a new file name, so a picture left by an earlier call cannot pass for the
  // current one. The request is served by the frames run right after it.
  Picture Shoot() {
    std::string path = (dir / fmt::format("shot{}.png", shots++)).string();
    renderer->RequestScreenshot(path);
    engine.RunFrames(2);
    Picture pic;
    int n = 0;
    unsigned char* px = stbi_load(path.c_str(), &pic.width, &pic.height, &n, 3);
    EXPECT_TRUE(px) << path;
    if (px) pic.rgb.assign(px, px + static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * 3);
    stbi_image_free(px);
    return pic;
  }
};

// The first console window sits at (16, 16) and takes 60 % x 45 % of the 640 x 360 window; each
// further one is 24 pixels further down and right.
TEST(LogConsoleOnScreen, DrawsOverTheGameSharesImGuiAndTearsItDown) {
  int rc = 0;
  std::string log;
  // True means this process has nothing left to draw: the result is in rc, with -1 for no display
  // at all. The name must match this test exactly.
  if (fw::testing::RerunUnderXvfb("LogConsoleOnScreen.DrawsOverTheGameSharesImGuiAndTearsItDown", rc, log)) {
    if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;
    fs::remove(log);
    return;
  }
  ConsoleOnScreen g;
  ASSERT_TRUE(g.renderer && g.renderer->drawsToScreen());
  Picture bare = g.Shoot();
  // The rectangles below are worked out for this width.
  ASSERT_EQ(bare.width, 640);

  auto first = fw::LogConsole::Open(g.engine);
  ASSERT_TRUE(first) << first.error();
  Picture one = g.Shoot();
  EXPECT_TRUE(first.value()->GetComponent<fw::LogConsole>()->drawing());
  EXPECT_TRUE(fw::ImGuiLayer::Active());
  // The window covers x 16 to 400 and y 16 to 178, so this rectangle lies inside it and the next
  // one well outside.
  EXPECT_GT(MeanDifference(bare, one, 20, 20, 390, 170), 60) << "no console window over the picture";
  EXPECT_LT(MeanDifference(bare, one, 450, 250, 640, 360), 1) << "the console drew outside its window";

  auto second = fw::LogConsole::Open(g.engine);
  ASSERT_TRUE(second) << second.error();
  Picture two = g.Shoot();
  // The second window spans x 40 to 424, so this strip is covered by it but lies right of the
  // first window's edge at 400.
  EXPECT_GT(MeanDifference(one, two, 404, 60, 420, 190), 60) << "the second console has no window of its own";

  g.engine.world().Destroy(first.value());
  g.engine.RunFrames(1);
  EXPECT_TRUE(fw::ImGuiLayer::Active()) << "the second console still needs the context";
  g.engine.world().Destroy(second.value());
  g.engine.RunFrames(1);
  Picture none = g.Shoot();
  EXPECT_FALSE(fw::ImGuiLayer::Active());
  EXPECT_LT(MeanDifference(bare, none, 0, 0, 640, 360), 1) << "a console window outlived its console";

  // A fresh context after the full teardown.
  auto again = fw::LogConsole::Open(g.engine);
  ASSERT_TRUE(again) << again.error();
  Picture back = g.Shoot();
  EXPECT_GT(MeanDifference(bare, back, 20, 20, 390, 170), 60);
}

}  // namespace
