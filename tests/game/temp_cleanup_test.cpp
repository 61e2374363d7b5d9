// Tests leave nothing in the temp folder: a newcomer running the suite a few times, or a CI box
// that keeps its temp folder, must not collect scratch folders, authority files, logs or the
// journal files of stores that were still open when their file went.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/platform/desktop_record_log.h"
#include "support/temp_cleanup.h"
#include "support/xvfb_rerun.h"

namespace fs = std::filesystem;

namespace {

// Set only in the runs TempFiles starts: the probes below stand for a test that leaves files.
const char* ProbeMode() { return std::getenv("FW_TEMP_PROBE"); }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
  return names;
}

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

}  // namespace

TEST(ScopedTempDir, IsGoneAfterItsScopeAlsoWhenTheBodyThrows) {
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throws" : "returns");
    fs::path seen;
    try {
      fw::testing::ScopedTempDir dir("scoped");
      seen = dir.path();
      fs::create_directories(dir / "deeper");
      std::ofstream(dir / "deeper" / "file.txt") << "x";
      ASSERT_TRUE(fs::exists(dir / "deeper" / "file.txt"));
      if (throws) throw std::runtime_error("the body failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(seen.empty());
    EXPECT_FALSE(fs::exists(seen)) << seen;
  }
}

// What a test typically leaves: a scratch folder with a store in it (journal files while open)
// and, without a display, a rerun under Xvfb. It fails when asked to.
TEST(TempFilesProbe, LeavesFilesAndAStoreBehind) {
  if (!ProbeMode()) GTEST_SKIP() << "run by TempFiles.* in a process of its own";
  bool fail = std::string(ProbeMode()) == "fail";
  fs::path dir = fw::testing::TestScratchDir();
  std::ofstream(dir / "notes.txt") << "scratch";
  DesktopRecordLog::Options o;
  o.databasePath = (dir / "records.db").string();
  o.label = "probe log";
  DesktopRecordLog log(o);
  log.Append("probe", "{}");
  log.Flush();
  int rc = 0;
  std::string xvfbLog;
  if (fw::testing::RerunUnderXvfb("TempFilesProbe.UnderXvfb", rc, xvfbLog) && rc != -1) {
    EXPECT_EQ(rc, 0) << "the run under Xvfb failed; see " << xvfbLog;
  }
  EXPECT_FALSE(fail) << "failing as asked";
}

TEST(TempFilesProbe, UnderXvfb) {
  if (!ProbeMode()) GTEST_SKIP() << "run by TempFiles.* in a process of its own";
  std::ofstream(fw::testing::TestScratchDir() / "notes.txt") << "scratch";
  EXPECT_NE(std::string(ProbeMode()), "fail") << "failing as asked";
}

// Each run gets an empty temp folder of its own; afterwards it must be as empty as before, but
// for the log of a failed run under Xvfb, which the failure message points to.
TEST(TempFiles, ARunOfTheTestsLeavesTheTempFolderAsItFoundIt) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const bool xvfb = HaveXvfb();
  struct Case {
    const char* filter;
    const char* mode;
    bool passes;
  } cases[] = {
      {"TempFilesProbe.LeavesFilesAndAStoreBehind", "pass", true},
      {"TempFilesProbe.LeavesFilesAndAStoreBehind", "fail", false},
      // Stores whose database file was removed while they were open left their journals.
      {"AdDecisionLogTest.*:SecondAnalyticsServiceTest.*:DesktopRevenueTest.*", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.filter, c.mode));
    fw::testing::ScopedTempDir run("temp_files_run");
    fs::path tmp = run / "tmp";
    fs::create_directories(tmp);
    fs::path out = run / "out.txt";
    std::string mode = *c.mode ? fmt::format("FW_TEMP_PROBE={}", c.mode) : "";
    std::string cmd = fmt::format(
        "env -u DISPLAY -u FW_KEEP_TEST_FILES TMPDIR=\"{}\" {} \"{}\" --gtest_filter='{}' > \"{}\" 2>&1", tmp.string(),
        mode, self, c.filter, out.string());
    int status = std::system(cmd.c_str());
    std::string output = ReadAll(out);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status) == 0, c.passes) << output;

    std::set<std::string> left = Listing(tmp);
    if (!c.passes && xvfb) {
      auto log = std::find_if(left.begin(), left.end(), [](const std::string& n) { return n.starts_with("fw_xvfb_"); });
      ASSERT_NE(log, left.end()) << "the failed run's Xvfb log is gone\n" << output;
      EXPECT_NE(output.find("see " + (tmp / *log).string()), std::string::npos) << "the failure names the log\n"
                                                                                 << output;
      left.erase(log);
    }
    std::string names;
    for (const auto& n : left) names += "\n  " + n;
    EXPECT_TRUE(left.empty()) << "left in the temp folder:" << names << "\n" << output;
  }
}
