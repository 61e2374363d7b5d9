#include "support/xvfb_rerun.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "app/app_runner.h"
#include "app/player_settings.h"
#include <SDL2/SDL_events.h>

#include "engine/core/log.h"
#include "support/test_context.h"

namespace {

using fw::testing::ScratchFolder;

// The parent folder is made first because ofstream does not create folders. The stream is a
// temporary, so the file is flushed and closed before Write returns, and a second call replaces
// the old text.
void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// With exceptions off, a missing or malformed file gives a discarded value, which equals no parsed
// object, so a comparison in the caller fails instead of the parse throwing.
nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

// The player's file wins key by key over the shipped one; a bad key or value is named in a
// warning and leaves the value before it.
TEST(PlayerSettings, PlayerFileOverShippedDefaults) {
  std::string dir = ScratchFolder();
  Write(dir + "/shipped.json",
        R"({"windowWidth": 1024, "windowHeight": 600, "quality": 1, "sound": true, "pauseOnFocusLoss": true})");
  const std::string deepComment = R"({"comment": )" + std::string(300, '[') + std::string(300, ']') + "}";
  struct Case {
    std::string user;
    int width, height, quality;
    bool fullscreen, sound;
    const char* warning;
  } cases[] = {
      {"", 1024, 600, 1, false, true, nullptr},
      {R"({"windowWidth": 1600, "fullscreen": true, "sound": false})", 1600, 600, 1, true, false, nullptr},
      {R"({"windowWidth": 0, "quality": 7})", 1024, 600, 1, false, true, "\"windowWidth\""},
      {R"({"quality": 9})", 1024, 600, 1, false, true, "\"quality\""},
      {R"({"fullscreen": "yes"})", 1024, 600, 1, false, true, "\"fullscreen\""},
      {R"({"windowHeight": 1e400})", 1024, 600, 1, false, true, "user.json"},
      {R"({"colour": "red"})", 1024, 600, 1, false, true, "unknown key \"colour\""},
      {R"([1, 2])", 1024, 600, 1, false, true, "expected an object"},
      {R"({"windowWidth": )", 1024, 600, 1, false, true, "user.json"},
      {deepComment, 1024, 600, 1, false, true, "nests deeper"},
  };
  for (const Case& c : cases) {
    std::string user = dir + "/user.json";
    std::filesystem::remove(user);
    if (!c.user.empty()) Write(user, c.user);
    fw::LogCapture log;
    PlayerSettings s = PlayerSettings::Load(dir + "/shipped.json", user);
    EXPECT_EQ(s.windowWidth, c.width) << c.user;
    EXPECT_EQ(s.windowHeight, c.height) << c.user;
    EXPECT_EQ(s.quality, c.quality) << c.user;
    EXPECT_EQ(s.fullscreen, c.fullscreen) << c.user;
    EXPECT_EQ(s.sound, c.sound) << c.user;
    if (c.warning) {
      EXPECT_TRUE(log.Contains(c.warning)) << c.user;
    } else {
      EXPECT_TRUE(log.Records().empty()) << c.user;
    }
  }
}

TEST(PlayerSettings, RememberingTheWindowKeepsThePlayersOtherKeys) {
  std::string dir = ScratchFolder();
  std::string user = dir + "/config/freewheel/settings.json";
  ASSERT_TRUE(PlayerSettings::RememberWindow(user, 900, 500, false));  // no file or folder yet
  EXPECT_EQ(ReadJson(user), nlohmann::json::parse(R"({"windowWidth":900,"windowHeight":500,"fullscreen":false})"));
  Write(user, R"({"sound": false, "windowWidth": 900, "windowHeight": 500})");
  // Full screen keeps the windowed size for when the player leaves it.
  ASSERT_TRUE(PlayerSettings::RememberWindow(user, 1920, 1080, true));
  EXPECT_EQ(ReadJson(user),
            nlohmann::json::parse(R"({"sound":false,"windowWidth":900,"windowHeight":500,"fullscreen":true})"));
  // A file the player broke is left alone.
  Write(user, R"({"sound": fals)");
  EXPECT_FALSE(PlayerSettings::RememberWindow(user, 800, 600, false));
  std::ifstream in(user);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), R"({"sound": fals)");
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(user).parent_path()))
    EXPECT_EQ(e.path().filename(), "settings.json");  // no temporary file left behind
}

TEST(PlayerSettings, FocusLossPausesOnlyWhenTheSettingSaysSo) {
  // SDL reports focus changes as one event type, SDL_WINDOWEVENT, with the kind in `window.event`,
  // so both fields must be set. The braces zero the rest of the union.
  auto focus = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  struct Case {
    bool pauseOnFocusLoss;
    bool pausedAfterLoss;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    // A fresh engine for each case, so a pause left by one cannot decide the next.
    fw::testing::TestContext ctx;
    PlayerSettings s;
    s.pauseOnFocusLoss = c.pauseOnFocusLoss;
    s.ApplyFocusEvent(ctx.engine(), focus(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(ctx.engine().applicationPaused(), c.pausedAfterLoss);
    s.ApplyFocusEvent(ctx.engine(), focus(SDL_WINDOWEVENT_FOCUS_GAINED));
    // Holds for both cases: with the setting on, regained focus lifts the pause, and with it off
    // there was no pause to lift.
    EXPECT_FALSE(ctx.engine().applicationPaused());
  }
}

TEST(PlayerSettings, UserPathFollowsXdgConfigHome) {
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because a later setenv may invalidate the pointer getenv returned. After
  // this, `before` serves just to tell an unset variable from an empty one.
  std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/cfg", 1);
  EXPECT_EQ(PlayerSettings::UserPath(), "/somewhere/cfg/freewheel/settings.json");
  // An empty value must count as unset and fall back to .config under HOME, not give a path that
  // starts at the root.
  setenv("XDG_CONFIG_HOME", "", 1);
  // Guarantees that HOME exists, since the expected path below builds a std::string from getenv,
  // which must not be null.
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  EXPECT_EQ(PlayerSettings::UserPath(), std::string(std::getenv("HOME")) + "/.config/freewheel/settings.json");
  if (before) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// The real game, twice in a (virtual) window: the first run's window size is remembered in the
// player's file, and the second run, given no size, opens at it (its screenshot shows it).
TEST(PlayerSettings, WindowSizeIsRememberedBetweenRuns) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = ScratchFolder();
  const std::string xvfb = fw::testing::XvfbRunPrefix();
  // The player's own file holds the size (a size from the command line is not remembered).
  std::filesystem::create_directories(dir + "/config/freewheel");
  std::ofstream(dir + "/config/freewheel/settings.json") << R"({"windowWidth": 640, "windowHeight": 400})";
  auto first = fw::testing::RunApp("--scene Demo --no-sound --seconds 0.3", dir, xvfb, 120);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  nlohmann::json saved = ReadJson(dir + "/config/freewheel/settings.json");
  EXPECT_EQ(saved.value("windowWidth", 0), 640) << saved.dump();
  EXPECT_EQ(saved.value("windowHeight", 0), 400) << saved.dump();
  EXPECT_EQ(saved.value("fullscreen", true), false);
  auto second = fw::testing::RunApp(
      "--scene Demo --no-sound --screenshot shot.png --screenshot-at 0.1 --exit-after-screenshot", dir, xvfb, 120);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  int w = 0, h = 0, n = 0;
  ASSERT_TRUE(stbi_info((dir + "/shot.png").c_str(), &w, &h, &n));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  // Full screen is remembered too, and the windowed size stays for when the player leaves it.
  auto third = fw::testing::RunApp("--scene Demo --no-sound --seconds 0.3 --fullscreen", dir, xvfb, 120);
  ASSERT_EQ(third.exitCode, 0) << third.err;
  saved = ReadJson(dir + "/config/freewheel/settings.json");
  EXPECT_EQ(saved.value("fullscreen", false), true) << saved.dump();
  EXPECT_EQ(saved.value("windowWidth", 0), 640) << saved.dump();
}

// `cmake --install` puts the binary in <prefix>/bin and the assets in
// <prefix>/share/freewheel/assets, and the installed binary finds them from where it is.
TEST(Install, InstalledBinaryFindsItsAssets) {
  std::string dir = ScratchFolder();
  std::string prefix = dir + "/prefix";
  std::string cmd = fmt::format("cmake --install \"{}\" --prefix \"{}\" > \"{}/install.log\" 2>&1", FW_TEST_BINARY_DIR,
                                prefix, dir);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir << "/install.log";
  ASSERT_TRUE(std::filesystem::exists(prefix + "/bin/freewheel"));
  ASSERT_TRUE(std::filesystem::exists(prefix + "/share/freewheel/assets/Scenes"));
  std::string run = fmt::format(
      "cd \"{0}\" && \"{0}/prefix/bin/freewheel\" --headless --offline --seconds 0.2 --state-dir \"{0}/state\" --data-dir "
      "\"{0}/data\" > \"{0}/out.txt\" 2> \"{0}/err.txt\"",
      dir);
  EXPECT_EQ(std::system(run.c_str()), 0);
  // The start line is a debug line: a release build writes it to the log file only.
  std::ifstream in(dir + "/state/freewheel.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("assets from " + prefix + "/share/freewheel/assets"), std::string::npos) << log.str();
  std::filesystem::remove_all(dir);
}

}  // namespace
