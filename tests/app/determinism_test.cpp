#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "app/app_runner.h"

namespace {

using fw::testing::AppRun;
using fw::testing::RunApp;
using fw::testing::ScratchFolder;

// What must repeat exactly: the race's result line and the summary's frames, game time and state.
std::string Outcome(const std::string& out) {
  std::smatch m;
  std::string result = std::regex_search(out, m, std::regex("race result: [^\\n]*")) ? m[0].str() : "(no race result)";
  std::string summary = std::regex_search(out, m, std::regex("frames (\\d+) \\|.*\\| game ([0-9.]+) s \\|.*\\| state ([0-9a-f]{16})"))
                            ? fmt::format("frames {} game {} state {}", m[1].str(), m[2].str(), m[3].str())
                            : "(no summary)";
  return result + "\n" + summary;
}

// The same headless command twice, each from a fresh folder: the boot splash, the services'
// worker threads and the scene load all answer on the game clock, so the two runs cannot part
// however busy the machine is.
TEST(HeadlessRuns, TheSameOfflineCommandEndsInTheSameStateAndGameTime) {
  std::string dir = ScratchFolder();
  std::string outcomes[2];
  for (int i = 0; i < 2; ++i) {
    std::string scratch = dir + "/run" + std::to_string(i);
    std::filesystem::create_directories(scratch);
    AppRun run = RunApp("--headless --autoplay --level 1 --seed 2 --exit-after-race --log-level error", scratch, "", 240);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    outcomes[i] = Outcome(run.out);
  }
  EXPECT_EQ(outcomes[0].find("(no"), std::string::npos) << outcomes[0];
  EXPECT_EQ(outcomes[1], outcomes[0]);
}

}  // namespace
