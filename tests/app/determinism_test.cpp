#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app_runner.h"
#include "support/http_test_server.h"

namespace {

using fw::testing::AppRun;
using fw::testing::RunApp;
using fw::testing::RunAppProbing;
using fw::testing::ScratchFolder;

// What must repeat exactly: the races' result lines and the summary's frames, game time and state.
std::string Outcome(const std::string& out) {
  std::string result;
  std::regex line("race result: [^\\n]*");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    result += it->str() + "\n";
  if (result.empty()) result = "(no race result)\n";
  std::smatch m;
  std::string summary = std::regex_search(out, m, std::regex("frames (\\d+) \\|.*\\| game ([0-9.]+) s \\|.*\\| state ([0-9a-f]{16})"))
                            ? fmt::format("frames {} game {} state {}", m[1].str(), m[2].str(), m[3].str())
                            : "(no summary)";
  return result + summary;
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

// Three races on the simulated ad networks (they need the connectivity probe, here a local
// server): the networks, the probe and the services all answer on the game clock, so the race
// table, the game time and the state come out the same twice.
TEST(HeadlessRuns, AMultiRaceSessionOnTheSimulatedAdNetworksRepeatsExactly) {
  fw::testing::HttpTestServer probe;
  probe.Route("/generate_204", fw::testing::HttpTestResponse::Status(204));
  std::string dir = ScratchFolder();
  std::string outcomes[2];
  for (int i = 0; i < 2; ++i) {
    std::string scratch = dir + "/run" + std::to_string(i);
    std::filesystem::create_directories(scratch);
    AppRun run = RunAppProbing("--headless --autoplay --races 3 --level 3 --seed 5 --ad-profile healthy --ad-viewer watch "
                               "--log-level error",
                               scratch, probe.Url("/generate_204"), 240);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    outcomes[i] = Outcome(run.out);
  }
  EXPECT_EQ(outcomes[0].find("(no"), std::string::npos) << outcomes[0];
  EXPECT_EQ(std::count(outcomes[0].begin(), outcomes[0].end(), '\n'), 3) << "three race lines\n" << outcomes[0];
  EXPECT_EQ(outcomes[1], outcomes[0]);
}

}  // namespace
