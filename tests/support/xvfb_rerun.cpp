#include "support/xvfb_rerun.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

namespace fw::testing {

std::string XvfbRunPrefix() {
  static std::atomic<int> counter = 0;
  auto authority = std::filesystem::temp_directory_path() / fmt::format("fw_xauth_{}_{}", ::getpid(), ++counter);
  // xvfb-run leaves a named authority file behind, and a prefix may serve several runs: a small
  // shell around it removes the file once the server is down, also when `timeout` ends the run,
  // and passes the run's status on. The file is the shell's $0, the program and its words "$@".
  return fmt::format(
      "sh -c 'trap \"rm -f \\\"\\$0\\\"\" EXIT; trap \"exit 143\" TERM INT; "
      "xvfb-run -a -f \"$0\" -s \"-screen 0 1280x720x24\" \"$@\"' \"{}\"",
      authority.string());
}

bool RerunUnderXvfb(const std::string& testName, int& exitCode, std::string& logPath) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return false;
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0 || std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    exitCode = -1;
    return true;
  }
  logPath = (std::filesystem::temp_directory_path() / fmt::format("fw_xvfb_{}_{}.log", testName, ::getpid())).string();
  // Mesa and D-Bus keep a few allocations to process exit; LeakSanitizer would blame the test.
  std::string cmd = fmt::format(
      "ASAN_OPTIONS=\"${{ASAN_OPTIONS:+$ASAN_OPTIONS:}}detect_leaks=0\" timeout 240 {} "
      "\"{}\" --gtest_filter={} > \"{}\" 2>&1",
      XvfbRunPrefix(), self, testName, logPath);
  exitCode = std::system(cmd.c_str());
  // The log is what a failure message points to; a passing run's is of no use.
  if (exitCode == 0) std::remove(logPath.c_str());
  return true;
}

}  // namespace fw::testing
