// Headless runs on a fresh data folder meet the ad consent form once the network is reachable:
// every scripted viewer answers it and the game goes on; with nobody to answer it the run ends
// with an error line instead of standing still for ever.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "support/http_test_server.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct GameRun {
  int exitCode = -1;
  std::string out;
  std::string consent;  // the stored choice file
};

GameRun RunGame(const std::string& args, const std::string& tag) {
  fw::testing::HttpTestServer probe;
  probe.Route("/generate_204", fw::testing::HttpTestResponse::Status(204));
  fs::path dir = fs::temp_directory_path() / fmt::format("fw_ad_viewer_{}_{}", ::getpid(), tag);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string cmd = fmt::format(
      "cd \"{0}\" && XDG_CONFIG_HOME=\"{0}/config\" timeout 120 \"{1}\" --headless --probe-url {2} --state-dir \"{0}/state\" "
      "--data-dir \"{0}/data\" {3} > \"{0}/out.txt\" 2>&1",
      dir.string(), FW_APP_PATH, probe.Url("/generate_204"), args);
  int status = std::system(cmd.c_str());
  GameRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(dir / "out.txt");
  r.consent = ReadAll(dir / "data/ad_consent.json");
  fs::remove_all(dir);
  return r;
}

// Game seconds of the run, from its summary line; -1 without one.
double GameSeconds(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(R"(\| game ([0-9.]+) s \|)"))) return -1;
  return std::stod(m[1]);
}

}  // namespace

TEST(AdViewerRun, EveryScriptedViewerAnswersTheConsentFormAndTheGameRuns) {
  struct Case {
    const char* viewer;
    const char* choice;
  };
  const Case cases[] = {{"watch", "granted"}, {"close-early", "denied"}, {"never", "granted"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewer);
    // Long enough in game time for the connectivity probe's answer to come in on a loaded
    // machine (it is real time); a form left up would hold the game at its first half second.
    GameRun r = RunGame(fmt::format("--seconds 600 --seed 3 --ad-viewer {}", c.viewer), c.viewer);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NEAR(GameSeconds(r.out), 600.0, 0.05) << r.out;
    EXPECT_NE(r.consent.find(c.choice), std::string::npos) << r.consent;
  }
}

TEST(AdViewerRun, AHeadlessRunWithNobodyToAnswerTheConsentFormEndsWithAnErrorLine) {
  GameRun r = RunGame("--seed 3 --ad-viewer player", "player");
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("error ads: the ad consent form is up"), std::string::npos) << r.out;
  EXPECT_TRUE(r.consent.empty());
}
