#include "support/xvfb_rerun.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/app_runner.h"

namespace {

using fw::testing::AppRun;
using fw::testing::RunApp;
using fw::testing::ScratchFolder;

// The file's JSON object, or an empty object when it is missing or not an object.
nlohmann::json ReadJsonObject(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

size_t Lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// Every way the command line can be wrong or ask for what cannot be done: usage errors exit 2,
// failures exit 1, each with one line on standard error that names the option. A run that
// reports success on any of these would exit 0 (or, for a run without an end, be killed: 124).
TEST(CommandLine, ExitCodesOfUsageErrorsAndFailures) {
  std::string dir = ScratchFolder();
  struct Case {
    std::string args;
    int exitCode;
    std::string mentions;
  } cases[] = {
      {"--seconds 0 --headless", 2, "--seconds"},
      {"--seconds -1 --headless", 2, "--seconds"},
      {"--profile-time 0 --headless", 2, "--profile-time"},
      {"--width 0", 2, "--width"},
      {"--height -720", 2, "--height"},
      {"--seed -1", 2, "--seed"},
      {"--quality 3", 2, "--quality"},
      {"--print-events 0", 2, "--print-events"},
      {"--print-events -4", 2, "--print-events"},
      {"--no-such-option", 2, "--no-such-option"},
      {"--fullscreen --windowed", 2, "--windowed"},
      {"--log-level loud", 2, "--log-level"},
      {"--autoplay --autoplay-style clumsy", 2, "--autoplay-style"},
      {"--headless --screenshot shot.png", 2, "--screenshot"},
      {"--seconds 2 --screenshot shot.png --screenshot-at 3", 2, "--screenshot-at"},
      {"--exit-after-screenshot --headless", 2, "--screenshot"},
      {"--screenshot-after Hit --seconds 1", 2, "--screenshot"},
      {"--profile-after Hit --seconds 1 --headless", 2, "--profile-after needs --profile-time"},
      {"--headless --seconds 1 --device-profile no_such_phone", 2, "phone_3gb"},
      {"--headless --seconds 1 --replay-input absent.jsonl", 1, "absent.jsonl"},
      {"--headless --seconds 1 --record-input no/such/folder/run.jsonl", 1, "no/such/folder"},
      {"--headless --seconds 1 --settings absent.json", 1, "absent.json"},
      // Numbers are checked in words a player reads, not as a range up to the largest double.
      {"--level 0", 2, "--level: must be 1 or more, got 0"},
      {"--level two", 2, "--level: must be a whole number 1 or more, got \"two\""},
      {"--level 99999999999999999999", 2, "--level: must be 1 or more"},
      {"--races 0 --headless", 2, "--races: must be 1 or more, got 0"},
      {"--seeds 0 --simulate", 2, "--seeds: must be 1 or more, got 0"},
      {"--quality 3", 2, "--quality: must be from 0 to 2, got 3"},
      {"--width 1.5", 2, "--width: must be a whole number from 1 to 16384"},
      {"--autoplay-skill 2", 2, "--autoplay-skill: must be from 0 to 1, got 2"},
      {"--ad-session -1 --headless", 2, "--ad-session: must be 0 or more, got -1"},
      {"--print-ads 0", 2, "--print-ads: must be 1 or more, got 0"},
      {"--headless --seconds 1 --device-profile broken_profile.json", 1, "broken_profile.json"},
  };
  { std::ofstream(dir + "/broken_profile.json") << "{\"systemMemoryMB\": \"lots\""; }
  for (const Case& c : cases) {
    AppRun run = RunApp(c.args, dir, "", 20);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << c.args << "\n" << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.args;
  }
}

TEST(CommandLine, VersionAndAGoodRunExitZero) {
  std::string dir = ScratchFolder();
  AppRun version = RunApp("--version", dir);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, fmt::format("freewheel {}\n", FW_VERSION));
  AppRun run = RunApp("--headless --seconds 0.5 --log-level error", dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("frames 30 |"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "") << "--log-level error lets no debug line through";
}

// A release build keeps debug lines off the console from the start of the process, not only
// once the boot scene's gate has run; a development run writes them from the start.
TEST(CommandLine, AReleaseRunIsSilentFromTheFirstLineAndADevelopmentRunIsNot) {
  std::string dir = ScratchFolder();
  AppRun dev = RunApp("--headless --seconds 0.2 --development", dir);
  EXPECT_EQ(dev.exitCode, 0) << dev.err;
  EXPECT_NE(dev.err.find(" debug freewheel "), std::string::npos) << dev.err;
  if (FW_DEVELOPMENT_BUILD) GTEST_SKIP() << "a development build writes debug lines";
  AppRun release = RunApp("--headless --seconds 0.2", dir);
  EXPECT_EQ(release.exitCode, 0) << release.err;
  EXPECT_EQ(release.err.find(" debug "), std::string::npos) << release.err;
}

// The quality a run starts with does not depend on the scene it starts in: the boot scene's
// classifier and the one a start straight into the game or the demo gets make the same choice
// from the device (or take the player's). The choice is a debug line, which reaches the log file.
TEST(CommandLine, EveryStartSceneChoosesTheQualityFromTheDevice) {
  struct Case {
    std::string args;
    int level;
  } cases[] = {{"--device-profile phone_3gb", 0}, {"--device-profile phone_6gb", 1}, {"--device-profile phone_12gb", 1},
               {"--device-profile phone_12gb --quality 0", 0}, {"--device-profile phone_3gb --quality 2", 2}};
  for (const char* scene : {"", "--scene Game", "--scene Demo"})
    for (const Case& c : cases) {
      std::string dir = ScratchFolder();
      std::string args = fmt::format("--headless --seconds 0.5 --log-level error {} {}", scene, c.args);
      AppRun run = RunApp(args, dir);
      ASSERT_EQ(run.exitCode, 0) << args << "\n" << run.err;
      std::ifstream in(dir + "/state/freewheel.log");
      std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::smatch m;
      ASSERT_TRUE(std::regex_search(log, m, std::regex("start: [^\n]*quality level ([0-9])"))) << args << "\n" << log;
      EXPECT_EQ(m[1].str(), std::to_string(c.level)) << args;
    }
}

// The human-like finger rides from the command line: it leaves the road once, is put back, misses
// the finish object on purpose and still wins the race, which ends the run.
TEST(CommandLine, TheHumanLikeFingerWinsARaceFromTheCommandLine) {
  std::string dir = ScratchFolder();
  AppRun run = RunApp("--headless --autoplay --autoplay-style human-wander --level 2 --exit-after-race --seconds 400 --seed 3",
                      dir, "", 120);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("race result: level 2 |"), std::string::npos) << run.out;
  std::ifstream logFile(dir + "/state/freewheel.log");
  std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("human-like finger: back on the road"), std::string::npos);
}

// Every shipped phone plays a race to its end through the boot scene: classification, the
// reduction chain of a weak phone and any memory script on the way.
TEST(CommandLine, AHeadlessRaceFinishesOnEveryShippedPhone) {
  std::vector<std::string> phones;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(FW_ASSETS_DIR) + "/devices"))
    if (entry.path().extension() == ".json") phones.push_back(entry.path().stem().string());
  std::sort(phones.begin(), phones.end());
  ASSERT_FALSE(phones.empty());
  for (const std::string& phone : phones) {
    std::string dir = ScratchFolder();
    AppRun run = RunApp("--headless --autoplay --level 1 --exit-after-race --seconds 400 --seed 1 --log-level error "
                        "--device-profile " + phone,
                        dir, "", 120);
    EXPECT_EQ(run.exitCode, 0) << phone << "\n" << run.err;
    EXPECT_NE(run.out.find("race result: level 1 |"), std::string::npos) << phone << "\n" << run.out;
  }
}

// A headless run without --seconds runs until it is told to stop; Ctrl-C (and a polite kill)
// end it as closing a window does: the summary line, exit 0.
TEST(CommandLine, InterruptEndsAHeadlessRunCleanly) {
  std::string dir = ScratchFolder();
  for (const char* signal : {"INT", "TERM"}) {
    AppRun run = RunApp("--headless --log-level error", dir, fmt::format("timeout --preserve-status -s {} 2", signal));
    EXPECT_EQ(run.exitCode, 0) << signal << "\n" << run.err;
    EXPECT_NE(run.out.find("frames "), std::string::npos) << signal;
    EXPECT_NE(run.out.find("| state "), std::string::npos) << signal;
  }
}

// The launch's own events reach the event log even when the run ends before the analytics
// service has answered its start-up check, and a run that finds the log damaged keeps them in
// the fresh one it starts, numbered on from the launches played before.
TEST(CommandLine, EveryLaunchKeepsItsEventsAlsoWhenTheLogWasDamaged) {
  std::string dir = ScratchFolder();
  auto launchOf = [&](const std::string& event) {
    AppRun print = RunApp("--print-events 100", dir);
    std::smatch m;
    std::regex line("launch (\\d+) +" + event + "\n");
    return std::regex_search(print.out, m, line) ? std::stoi(m[1].str()) : 0;
  };
  for (int launch = 1; launch <= 3; ++launch) {
    SCOPED_TRACE(launch);
    if (launch == 3) {
      std::ofstream(dir + "/state/events.db", std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
      std::filesystem::remove(dir + "/state/events.db-wal");
      std::filesystem::remove(dir + "/state/events.db-shm");
    }
    AppRun run = RunApp("--headless --seconds 1 --log-level error", dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(launchOf(fmt::format("s_{}_loading_screen", launch)), launch);
  }
  EXPECT_EQ(launchOf("Offline_Session"), 3);  // the fresh log holds the third launch alone
}

std::string StateOf(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("\\| state ([0-9a-f]{16})")) ? m[1].str() : std::string("none");
}

// A replay of a headless recording, twice, without --seed: the recording's seed and clock
// bring both to the recorded state.
TEST(CommandLine, HeadlessReplayReachesTheRecordedState) {
  std::string dir = ScratchFolder();
  AppRun recorded = RunApp("--headless --seconds 2 --scene Demo --log-level error --record-input run.jsonl", dir);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  for (int i = 0; i < 2; ++i) {
    AppRun replay = RunApp("--headless --seconds 2 --scene Demo --log-level error --replay-input run.jsonl", dir);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(StateOf(replay.out), StateOf(recorded.out)) << replay.out;
  }
}

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }
const std::string kXvfb = fw::testing::XvfbRunPrefix();

// A window runs on the real clock, so its frames differ from run to run; replays in a window
// and headless must still reach the state the recorded window run ended in. The device
// classifier picks the physics step, and a window here (a software rasteriser under Xvfb) and
// a headless run (no GPU) may be classified apart: the recording carries the step it ran with.
TEST(CommandLine, WindowRecordingReplaysToTheSameStateInAWindowAndHeadless) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = ScratchFolder();
  std::string common = "--seconds 1.5 --scene Demo --log-level error --no-sound";
  AppRun recorded = RunApp(common + " --record-input run.jsonl", dir, kXvfb, 120);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  AppRun inWindow = RunApp(common + " --replay-input run.jsonl", dir, kXvfb, 120);
  AppRun headless = RunApp(common + " --headless --replay-input run.jsonl", dir, "", 60);
  ASSERT_EQ(inWindow.exitCode, 0) << inWindow.err;
  ASSERT_EQ(headless.exitCode, 0) << headless.err;
  EXPECT_EQ(StateOf(inWindow.out), StateOf(recorded.out)) << inWindow.out << recorded.out;
  EXPECT_EQ(StateOf(headless.out), StateOf(recorded.out)) << headless.out << recorded.out;
}

// A size asked for on the command line is for that run only; a remembered size that the display
// cannot hold is fitted to it (the window's size at exit is what the next run remembers).
TEST(CommandLine, CommandLineWindowSizesAreNotRememberedAndRememberedOnesFitTheDisplay) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = ScratchFolder();
  std::string settings = dir + "/config/freewheel/settings.json";
  std::string common = "--seconds 0.3 --scene Demo --log-level error --no-sound";
  AppRun asked = RunApp(common + " --width 1080 --height 2400", dir, kXvfb, 120);
  ASSERT_EQ(asked.exitCode, 0) << asked.err;
  nlohmann::json kept = ReadJsonObject(settings);
  EXPECT_NE(kept.value("windowHeight", 0), 2400) << kept.dump();

  std::filesystem::create_directories(dir + "/config/freewheel");
  std::ofstream(settings) << R"({"windowWidth": 1080, "windowHeight": 2400})";
  AppRun remembered = RunApp(common, dir, kXvfb, 120);
  ASSERT_EQ(remembered.exitCode, 0) << remembered.err;
  nlohmann::json fitted = ReadJsonObject(settings);
  EXPECT_LE(fitted.value("windowHeight", 9999), 720) << fitted.dump();
  EXPECT_LE(fitted.value("windowWidth", 9999), 1280) << fitted.dump();
  EXPECT_LT(fitted.value("windowWidth", 9999), fitted.value("windowHeight", 0)) << "portrait kept: " << fitted.dump();
}

TEST(CommandLine, AScreenshotThatCannotBeWrittenFailsTheRun) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = ScratchFolder();
  // A file where the folder should be: the PNG cannot be written.
  { std::ofstream(dir + "/blocker") << "x"; }
  AppRun run = RunApp("--scene Demo --no-sound --screenshot blocker/shot.png --screenshot-at 0.2 --exit-after-screenshot",
                      dir, kXvfb, 120);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("blocker/shot.png: the screenshot was not written"), std::string::npos) << run.err;
}

}  // namespace
