#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/io/file_io.h"
#include "engine/io/printable_text.h"
#include "engine/net/web_url.h"
#include "support/file_size_limit.h"

namespace fs = std::filesystem;

namespace {
class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fw_io_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  size_t Entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  fs::path dir;
};
}  // namespace

TEST_F(FileIo, AtomicWriteReplacesTheFileWithItsModeAndLeavesNothingBeside) {
  fs::path file = dir / "settings.json";
  std::ofstream(file) << "old";
  fw::Status s = fw::WriteFileAtomically(file.string(), "new contents", 0600);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(Read(file), "new contents");
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(), 1u) << "no temporary file is left";
  ASSERT_TRUE(fw::WriteFileAtomically(file.string(), "").ok());
  EXPECT_EQ(Read(file), "");
}

// Whatever step fails, the old file stays whole, no temporary file is left and the error names
// the path.
TEST_F(FileIo, AFailedAtomicWriteKeepsTheOldFile) {
  fs::path file = dir / "values.json";
  std::ofstream(file) << "old";
  fs::create_directories(dir / "folder.json" / "inside");
  struct Case {
    const char* name;
    fs::path target;
    bool fullDisk;
    const char* step;
  } cases[] = {
      {"disk full", file, true, "write failed"},
      {"a folder in the way", dir / "folder.json", false, "rename failed"},
      {"no such folder", dir / "missing" / "x.json", false, "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = Entries();
    fw::Status s = [&] {
      if (!c.fullDisk) return fw::WriteFileAtomically(c.target.string(), std::string(10000, 'n'));
      fw::testing::FileSizeLimit limit(4096);
      return fw::WriteFileAtomically(c.target.string(), std::string(10000, 'n'));
    }();
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find(c.target.string()), std::string::npos) << s.error();
    EXPECT_NE(s.error().find(c.step), std::string::npos) << s.error();
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Entries(), before);
  }
}

TEST_F(FileIo, LimitedReadStopsAtTheLimit) {
  std::ofstream(dir / "exact") << std::string(1000, 'a');
  std::ofstream(dir / "over") << std::string(1001, 'a');
  auto exact = fw::ReadFileLimited((dir / "exact").string(), 1000);
  ASSERT_TRUE(exact.ok()) << exact.error();
  EXPECT_EQ(exact.value().size(), 1000u);
  for (std::string path : {(dir / "over").string(), std::string("/dev/zero")}) {
    auto r = fw::ReadFileLimited(path, 1000);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_NE(r.error().find("is larger than 1000 bytes"), std::string::npos) << r.error();
  }
  EXPECT_FALSE(fw::ReadFileLimited((dir / "absent").string(), 1000).ok());
}

// Text from outside reaches the log without terminal escapes; addresses without credentials.
TEST(PrintableText, ControlBytesAndCredentialsNeverReachALogLine) {
  struct Case {
    std::string in, out;
  } text[] = {
      {"Service Unavailable", "Service Unavailable"},
      {"\x1b[2JGone", "\\x1b[2JGone"},
      {"a\r\nb\x07", "a\\x0d\\x0ab\\x07"},
      {"caf\xc3\xa9", "caf\\xc3\\xa9"},
      {"long text", "long..."},
  };
  for (const Case& c : text) EXPECT_EQ(fw::PrintableText(c.in, c.in == "long text" ? 4 : 200), c.out);
  Case urls[] = {
      {"https://user:secret@example.com/path", "https://***@example.com/path"},
      {"https://token@example.com", "https://***@example.com"},
      {"https://example.com/a@b", "https://example.com/a@b"},
      {"http://u:p@127.0.0.1:8080/?q=1", "http://***@127.0.0.1:8080/?q=1"},
      {"https://example.com/\x1b[2J", "https://example.com/\\x1b[2J"},
  };
  for (const Case& c : urls) EXPECT_EQ(fw::PrintableUrl(c.in), c.out);
}
