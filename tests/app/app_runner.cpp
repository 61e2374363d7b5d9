/*
 * Runs the real executable through a shell and collects its result. Both public runners share Run
 * and differ in the network option; output goes to files in the scratch folder, which are read
 * back after the process ends.
 */
#include "app/app_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_cleanup.h"

namespace fw::testing {
namespace {
// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

std::string ScratchFolder() { return TestScratchDir().string(); }

namespace {
AppRun Run(const std::string& args, const std::string& scratch, const std::string& prefix, int timeoutSeconds,
           const std::string& network) {
  // Fixed names, so a second run in the same scratch folder overwrites the first one's output.
  std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
  // Mesa and D-Bus keep a few allocations to process exit; under LeakSanitizer they would fail
  // a windowed run for reasons outside the game.
  std::string cmd = fmt::format(
      "cd \"{0}\" && ASAN_OPTIONS=\"${{ASAN_OPTIONS:+$ASAN_OPTIONS:}}detect_leaks=0\" XDG_CONFIG_HOME=\"{0}/config\" "
      "{1} timeout {2} \"{3}\" {7} --state-dir \"{0}/state\" --data-dir \"{0}/data\" {4} > \"{5}\" 2> \"{6}\"",
      scratch, prefix, timeoutSeconds, FW_APP_PATH, args, out, err, network);
  // The shell splits args and prefix into words. The prefix stands before timeout, so it applies
  // to that command too.
  int status = std::system(cmd.c_str());
  AppRun run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.exitCode = 128 + WTERMSIG(status);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

}  // namespace

AppRun RunApp(const std::string& args, const std::string& scratch, const std::string& prefix, int timeoutSeconds) {
  return Run(args, scratch, prefix, timeoutSeconds, "--offline");
}

AppRun RunAppProbing(const std::string& args, const std::string& scratch, const std::string& probeUrl,
                     int timeoutSeconds) {
  return Run(args, scratch, "", timeoutSeconds, "--probe-url \"" + probeUrl + "\"");
}

}  // namespace fw::testing
