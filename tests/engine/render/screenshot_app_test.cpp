#include "support/xvfb_rerun.h"
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

// The real executable in a real (virtual) X server with Mesa's software OpenGL: the demo
// scene must come out as a picture with a sky above and objects below, not a flat colour.
TEST(FreewheelApp, ScreenshotUnderXvfbShowsSkyAndObjects) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  fs::path dir = fs::temp_directory_path() / fmt::format("fw_shot_{}", ::getpid());
  fs::create_directories(dir);
  fs::path shot = dir / "shot.png";
  std::string cmd = fmt::format(
      // Mesa and D-Bus keep a few allocations to process exit; under LeakSanitizer they would
      // fail this run for reasons outside the game.
      "ASAN_OPTIONS=\"${{ASAN_OPTIONS:+$ASAN_OPTIONS:}}detect_leaks=0\" timeout 240 {} \"{}\" --scene Demo --screenshot \"{}\" --screenshot-at 3 "
      "--exit-after-screenshot --offline --state-dir \"{}\" --data-dir \"{}\" > \"{}\" 2>&1",
      fw::testing::XvfbRunPrefix(), FW_APP_PATH, shot.string(), dir.string(), dir.string(), (dir / "run.log").string());
  int rc = std::system(cmd.c_str());
  ASSERT_EQ(rc, 0) << "the game did not exit cleanly; see " << (dir / "run.log");
  ASSERT_TRUE(fs::exists(shot)) << "no screenshot; see " << (dir / "run.log");

  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(px);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  std::set<uint32_t> colours;
  glm::dvec3 top(0), bottom(0);
  size_t topCount = 0, bottomCount = 0;
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x < w; x += 4) {
      const unsigned char* p = px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
      colours.insert((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
      glm::dvec3 c(p[0], p[1], p[2]);
      if (y < h / 10) {
        top += c;
        ++topCount;
      } else if (y > h * 6 / 10) {
        bottom += c;
        ++bottomCount;
      }
    }
  stbi_image_free(px);
  top /= static_cast<double>(topCount);
  bottom /= static_cast<double>(bottomCount);
  EXPECT_GT(colours.size(), 200u) << "the picture is nearly uniform";
  EXPECT_GT(top.b, top.r) << "the top of the picture should be sky";
  EXPECT_GT(glm::length(top - bottom), 40.0) << "sky and ground look the same";
  fs::remove_all(dir);
}

}  // namespace
