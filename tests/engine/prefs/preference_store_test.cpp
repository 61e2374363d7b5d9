#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"

namespace fs = std::filesystem;

namespace {
class PrefsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fw_prefs_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};
}  // namespace

TEST_F(PrefsDir, ValuesSurviveReopeningAndDefaultsApplyToAbsentKeys) {
  {
    auto store = fw::PreferenceStore::Open(dir.string());
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->GetInt("Level", 1), 1);
    EXPECT_EQ(store->GetInt("Cash"), 0) << "no default means 0";
    EXPECT_FALSE(store->HasKey("FirstOpenLogged"));
    store->SetInt("Level", 7);
    store->SetInt("FirstOpenLogged", 1);
    store->SetInt("Cash", -5);  // out-of-range values are kept as they are
    store->SetString("instance_id", "abc");
    store->Flush();
  }
  auto store = fw::PreferenceStore::Open(dir.string());
  EXPECT_EQ(store->GetInt("Level", 1), 7);
  EXPECT_TRUE(store->HasKey("FirstOpenLogged"));
  EXPECT_EQ(store->GetInt("Cash"), -5);
  EXPECT_EQ(store->GetString("instance_id"), "abc");
}

TEST_F(PrefsDir, CorruptFileIsMovedAsideAndAFreshStoreStarts) {
  fs::create_directories(dir);
  std::ofstream(dir / "prefs.db", std::ios::binary) << std::string(8192, '\x5a');
  fw::LogCapture log;
  auto store = fw::PreferenceStore::Open(dir.string());
  EXPECT_TRUE(store->persistent());
  EXPECT_TRUE(log.Contains("moving it aside"));
  ASSERT_FALSE(store->movedAsidePath().empty());
  EXPECT_TRUE(fs::exists(store->movedAsidePath())) << "the damaged file is kept for inspection";
  EXPECT_EQ(store->GetInt("Level", 1), 1);
  store->SetInt("Level", 2);
  EXPECT_EQ(fw::PreferenceStore::Open(dir.string())->GetInt("Level", 1), 2);
}

// A process killed in the middle of a stream of writes must leave every acknowledged write on
// disk. The child acknowledges each write through a pipe once SetInt has returned.
TEST_F(PrefsDir, AcknowledgedWritesSurviveSigkill) {
  constexpr int kKeys = 20;
  std::mt19937 rng(12345);
  for (int round = 0; round < 30; ++round) {
    fs::remove_all(dir);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      auto store = fw::PreferenceStore::Open(dir.string());
      for (int i = 1;; ++i) {
        store->SetInt("k" + std::to_string(i % kKeys), i);
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
      }
    }
    ::close(fds[1]);
    std::map<int, int> lastAcked;  // key index -> last acknowledged value
    int killAfter = std::uniform_int_distribution<int>(5, 400)(rng);
    int value = 0, acks = 0;
    while (::read(fds[0], &value, sizeof value) == sizeof value) {
      lastAcked[value % kKeys] = value;
      if (++acks == killAfter) {
        ::kill(pid, SIGKILL);
        break;
      }
    }
    while (::read(fds[0], &value, sizeof value) == sizeof value) lastAcked[value % kKeys] = value;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto store = fw::PreferenceStore::Open(dir.string());
    ASSERT_TRUE(store->movedAsidePath().empty()) << "a killed writer never corrupts the store";
    for (auto [key, acked] : lastAcked) {
      int stored = store->GetInt("k" + std::to_string(key), -1);
      // The write after the last acknowledged one may have landed too; nothing older may show.
      EXPECT_TRUE(stored == acked || stored == acked + kKeys)
          << "round " << round << " key k" << key << ": acknowledged " << acked << ", stored " << stored;
    }
  }
}
