#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/core/log.h"
#include "engine/core/log_file_sink.h"
#include "engine/core/log_redaction.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / fmt::format("fw_logfile_{}_{}", ::getpid(),
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "freewheel.log").string();
  }
  void TearDown() override {
    fw::Log::Configure({});  // back to the console alone
    fs::remove_all(dir);
  }
  void Start(int keep = 4) {
    fw::LogSettings s;
    s.console = false;
    s.filePath = path;
    s.keepPreviousFiles = keep;
    fw::Log::Configure(s);
  }
  fs::path dir;
  std::string path;
};

TEST_F(LogFile, KeepsEarlierRunsAndDropsTheOldest) {
  for (int run = 1; run <= 4; ++run) {
    Start(/*keep=*/2);
    fw::Log::Warning("run {}", run);
  }
  fw::Log::Configure({});
  EXPECT_NE(ReadAll(path).find("run 4"), std::string::npos);
  EXPECT_NE(ReadAll(dir / "freewheel.1.log").find("run 3"), std::string::npos);
  EXPECT_NE(ReadAll(dir / "freewheel.2.log").find("run 2"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "freewheel.3.log"));
  size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3u);
}

// A debug line must be on disk at once: a crash or kill -9 right after it keeps it.
TEST_F(LogFile, LinesReachTheFileWithoutAFlush) {
  Start();
  fw::Log::Debug("a quiet line");
  fw::Log::SetDebugEnabled(false);
  fw::Log::Debug("a gated line");
  fw::Log::SetDebugEnabled(true);
  std::string text = ReadAll(path);
  EXPECT_NE(text.find("a quiet line"), std::string::npos);
  EXPECT_NE(text.find("a gated line"), std::string::npos);
}

TEST_F(LogFile, IsReadableByItsOwnerOnly) {
  { std::ofstream old(path); }  // an older build's file, made world-readable
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  mode_t old = ::umask(0);
  Start(/*keep=*/0);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A long session must not fill the disk: past the cap the file moves along as at a start, and
// the files on disk stay within (kept + 1) caps plus a line.
TEST_F(LogFile, AFileOverItsCapMovesAlongWithinTheRun) {
  auto sink = fw::LogFileSink::Open(path, /*keepPrevious=*/2, /*maxBytes=*/4096);
  ASSERT_TRUE(sink) << sink.error();
  spdlog::logger logger("capped", sink.value());
  const std::string filler(100, 'x');
  for (int i = 0; i < 1000; ++i) logger.info("line {} {}", i, filler);
  uintmax_t total = 0;
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    ++files;
    total += fs::file_size(e.path());
    EXPECT_LE(fs::file_size(e.path()), 4096u + 200u) << e.path();
  }
  EXPECT_EQ(files, 3u);
  EXPECT_LE(total, 3u * (4096u + 200u));
  // The newest lines are in the current file, the ones just before them in the previous one.
  EXPECT_NE(ReadAll(path).find("line 999 "), std::string::npos);
  EXPECT_EQ(ReadAll(path).find("line 0 "), std::string::npos);
  EXPECT_NE(ReadAll(dir / "freewheel.1.log").find("line "), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFile, AnUnopenableFileLeavesTheConsoleLogging) {
  path = (dir / "missing" / "freewheel.log").string();
  fw::LogCapture capture;
  Start();
  fw::Log::Warning("still logged");
  EXPECT_TRUE(capture.Contains("still logged"));
}

TEST(LogRedaction, HidesUserInfoOfAddresses) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"OpenUrl: https://user:secret@example.com/x", "OpenUrl: https://***@example.com/x"},
      {"a http://tok@h:8080?q=1 and ftp://u:p@h2", "a http://***@h:8080?q=1 and ftp://***@h2"},
      {"no credentials: https://example.com/a@b", "no credentials: https://example.com/a@b"},
      {"mail me at a@b.c", "mail me at a@b.c"},
      {"file:///home/me/x.json", "file:///home/me/x.json"},
      {"ends with scheme://", "ends with scheme://"},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::RedactUrlCredentials(c.in), c.out) << c.in;
}

TEST(LogRedaction, AppliesToEveryLine) {
  fw::LogCapture capture;
  fw::Log::Debug("opening https://admin:hunter2@127.0.0.1/");
  EXPECT_FALSE(capture.Contains("hunter2"));
  EXPECT_TRUE(capture.Contains("https://***@127.0.0.1/"));
}

}  // namespace
