#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/prefs/sqlite_file.h"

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
  fs::path db() const { return dir / "prefs.db"; }
  // Files whose name says they were moved aside.
  int MovedAsideCount() const {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".corrupt-") != std::string::npos;
    return n;
  }
};

// A second connection to the same file, as another process holding it would be.
struct OtherConnection {
  explicit OtherConnection(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK); }
  ~OtherConnection() { sqlite3_close(db); }
  void Exec(const std::string& sql) {
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
  }
  // The value of an int key as the file holds it, or -1.
  int StoredInt(const std::string& key) {
    sqlite3_stmt* st = nullptr;
    int v = -1;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs_int WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
  }
  sqlite3* db = nullptr;
};

void WriteLevel(const fs::path& dir, int level) {
  auto store = fw::PreferenceStore::Open(dir.string());
  ASSERT_TRUE(store->SetInt("Level", level).ok());
}
}  // namespace

TEST_F(PrefsDir, ValuesSurviveReopeningAndDefaultsApplyToAbsentKeys) {
  {
    auto store = fw::PreferenceStore::Open(dir.string());
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->GetInt("Level", 1), 1);
    EXPECT_EQ(store->GetInt("Cash"), 0) << "no default means 0";
    EXPECT_FALSE(store->HasKey("FirstOpenLogged"));
    EXPECT_TRUE(store->SetInt("Level", 7).ok());
    EXPECT_TRUE(store->SetInt("FirstOpenLogged", 1).ok());
    EXPECT_TRUE(store->SetInt("Cash", -5).ok());  // out-of-range values are kept as they are
    EXPECT_TRUE(store->SetString("instance_id", "abc").ok());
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
  EXPECT_TRUE(store->SetInt("Level", 2).ok());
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
        if (!store->SetInt("k" + std::to_string(i % kKeys), i).ok()) ::_exit(2);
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

// Only damage moves a store aside. Anything else (a lock, a full disk, a folder in the way)
// leaves the file exactly as it is, the run goes on from memory, and the next launch uses it.
TEST_F(PrefsDir, OnlyDamageMovesTheFileAside) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& db)> make;
    bool damaged;
  };
  const Case cases[] = {
      {"not a database", [](auto&, auto& db) { std::ofstream(db, std::ios::binary) << std::string(8192, '\x5a'); }, true},
      {"damaged pages",
       [](auto& dir, auto& db) {
         fw::PreferenceStore::Open(dir.string()).reset();
         {
           OtherConnection c(db);
           c.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                  "INSERT INTO prefs_int SELECT 'key' || i, i FROM n; PRAGMA wal_checkpoint(TRUNCATE);");
         }
         std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4096 * 2);
         f << std::string(4096 * 3, '\x5a');  // the header stays, the b-tree pages do not
       },
       true},
      {"locked by another connection",
       [](auto&, auto&) {}, false},
      {"a folder in its place", [](auto&, auto& db) { fs::create_directories(db / "inside"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make(dir, db());
    std::unique_ptr<OtherConnection> holder;
    if (std::string(c.name) == "locked by another connection") {
      // A file in rollback-journal mode with an exclusive lock held: every access is refused.
      holder = std::make_unique<OtherConnection>(db());
      holder->Exec("CREATE TABLE prefs_int (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                   "INSERT INTO prefs_int VALUES ('Level', 7); BEGIN EXCLUSIVE; UPDATE prefs_int SET value = 7;");
    }
    fw::LogCapture log;
    auto store = fw::PreferenceStore::Open(dir.string());
    if (c.damaged) {
      EXPECT_TRUE(log.Contains("moving it aside"));
      EXPECT_EQ(MovedAsideCount(), 1);
      EXPECT_TRUE(store->persistent());
      EXPECT_FALSE(store->runningFromMemory());
      EXPECT_TRUE(store->SetInt("Level", 2).ok());
      continue;
    }
    EXPECT_TRUE(log.Contains("cannot be used now")) << (log.Messages().empty() ? "" : log.Messages().back());
    EXPECT_TRUE(log.Contains("tried again at the next launch"));
    EXPECT_FALSE(log.Contains("moving it aside"));
    EXPECT_EQ(MovedAsideCount(), 0);
    EXPECT_TRUE(fs::exists(db()));
    EXPECT_FALSE(store->persistent());
    EXPECT_TRUE(store->runningFromMemory());
    fw::Status s = store->SetInt("Level", 9);
    EXPECT_FALSE(s.ok()) << "a write that reaches no file is not reported as saved";
    EXPECT_EQ(store->GetInt("Level", 1), 9) << "the run itself goes on with the value";
    store.reset();
    if (holder) {
      holder->Exec("COMMIT");
      holder.reset();
      auto next = fw::PreferenceStore::Open(dir.string());
      EXPECT_TRUE(next->persistent());
      EXPECT_EQ(next->GetInt("Level", 1), 7) << "the next launch finds the progress where it was";
    }
  }
}

// No folder can be made where a file stands: the store says it cannot be created, in memory.
TEST_F(PrefsDir, StoreThatCannotBeCreatedSaysSo) {
  std::ofstream(dir.string()) << "a file where the folder should be";
  fw::LogCapture log;
  auto store = fw::PreferenceStore::Open(dir.string());
  EXPECT_TRUE(log.Contains("cannot be created")) << (log.Messages().empty() ? "" : log.Messages().back());
  EXPECT_FALSE(log.Contains("moving it aside"));
  EXPECT_TRUE(store->runningFromMemory());
  EXPECT_FALSE(store->SetInt("Level", 2).ok());
  fs::remove(dir);
}

TEST_F(PrefsDir, EmptyFileStartsFreshWithALogLine) {
  fs::create_directories(dir);
  std::ofstream(db(), std::ios::binary).close();
  fw::LogCapture log;
  auto store = fw::PreferenceStore::Open(dir.string());
  EXPECT_TRUE(log.Contains("is empty (0 bytes)"));
  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(MovedAsideCount(), 0);
}

TEST(SqliteFile, OnlyCorruptionCodesCountAsDamage) {
  const std::pair<int, bool> codes[] = {
      {SQLITE_CORRUPT, true},  {SQLITE_NOTADB, true},    {SQLITE_CORRUPT_INDEX, true}, {SQLITE_BUSY, false},
      {SQLITE_LOCKED, false},  {SQLITE_FULL, false},     {SQLITE_READONLY, false},     {SQLITE_IOERR_WRITE, false},
      {SQLITE_CANTOPEN, false}, {SQLITE_PERM, false},    {SQLITE_OK, false},
  };
  for (auto [code, damage] : codes) EXPECT_EQ(fw::IsSqliteCorruption(code), damage) << code;
}

// A hand-edited or damaged file may hold rows the schema forbids: each is skipped with a
// warning and the rest of the progress loads.
TEST_F(PrefsDir, RowsAgainstTheSchemaAreSkippedAndTheRestLoads) {
  fs::create_directories(dir);
  {
    OtherConnection c(db());
    c.Exec("CREATE TABLE prefs_int (key TEXT PRIMARY KEY, value INTEGER);"
           "CREATE TABLE prefs_text (key TEXT PRIMARY KEY, value TEXT);"
           "INSERT INTO prefs_int VALUES (NULL, 5), ('Level', 9), ('Word', 'abc'), ('Huge', 10000000000), ('Nothing', NULL);"
           "INSERT INTO prefs_text VALUES ('id', NULL), (NULL, 'x'), ('name', 'ok');");
  }
  fw::LogCapture log;
  auto store = fw::PreferenceStore::Open(dir.string());
  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(MovedAsideCount(), 0);
  EXPECT_EQ(store->GetInt("Level", 1), 9);
  EXPECT_EQ(store->GetString("name"), "ok");
  for (const char* key : {"Word", "Huge", "Nothing"}) EXPECT_FALSE(store->HasKey(key)) << key;
  EXPECT_FALSE(store->HasStringKey("id"));
  EXPECT_EQ(log.Count("it has no key"), 2u);
  EXPECT_TRUE(log.Contains("skipped \"Huge\": its value is not a 32-bit integer"));
  EXPECT_TRUE(log.Contains("skipped text \"id\": it has no value"));
}

// Empty keys and values are texts like any other: they are stored as such, never as NULL.
TEST_F(PrefsDir, EmptyKeysAndValuesRoundTrip) {
  {
    auto store = fw::PreferenceStore::Open(dir.string());
    // A default string_view carries a null pointer, which SQLite would bind as NULL.
    EXPECT_TRUE(store->SetInt(std::string_view(), 3).ok());
    EXPECT_TRUE(store->SetString("empty", std::string_view()).ok());
    EXPECT_TRUE(store->SetString("", "v").ok());
  }
  fw::LogCapture log;
  auto store = fw::PreferenceStore::Open(dir.string());
  EXPECT_FALSE(log.Contains("skipped"));
  EXPECT_EQ(store->GetInt("", 0), 3);
  EXPECT_TRUE(store->HasStringKey("empty"));
  EXPECT_EQ(store->GetString("empty", "def"), "");
  EXPECT_EQ(store->GetString("", "def"), "v");
}

// Another connection holds the write lock: the write returns at once with an error, the value
// is pending (the file still holds the old one), and it lands once the lock is gone, by the
// next write, a Flush or the store's end.
TEST_F(PrefsDir, WriteAgainstALockedFileStaysPendingAndLandsLater) {
  enum class Then { NextWrite, Flush, Close };
  for (Then then : {Then::NextWrite, Then::Flush, Then::Close}) {
    SCOPED_TRACE(static_cast<int>(then));
    fs::remove_all(dir);
    WriteLevel(dir, 3);
    auto store = fw::PreferenceStore::Open(dir.string());
    ASSERT_TRUE(store->SetInt("Gone", 1).ok());
    auto holder = std::make_unique<OtherConnection>(db());
    holder->Exec("BEGIN IMMEDIATE; INSERT INTO prefs_text VALUES ('other', 'x');");
    fw::LogCapture log;
    fw::Status s = store->SetInt("Level", 4);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("\"Level\" is not saved yet"), std::string::npos) << s.error();
    EXPECT_TRUE(log.Contains("\"Level\" is not saved yet"));
    EXPECT_FALSE(store->DeleteKey("Gone").ok());
    EXPECT_EQ(store->pendingWrites(), 2u);
    EXPECT_EQ(store->GetInt("Level"), 4) << "the view shows the pending value";
    EXPECT_EQ(holder->StoredInt("Level"), 3) << "the file still holds the old one";
    holder->Exec("COMMIT");
    holder.reset();

    if (then == Then::NextWrite) {
      EXPECT_TRUE(store->SetInt("Cash", 1).ok());
    } else if (then == Then::Flush) {
      store->Flush();
    }
    if (then != Then::Close) {
      EXPECT_EQ(store->pendingWrites(), 0u);
    }
    store.reset();
    auto reopened = fw::PreferenceStore::Open(dir.string());
    EXPECT_EQ(reopened->GetInt("Level"), 4);
    EXPECT_FALSE(reopened->HasKey("Gone"));
    EXPECT_EQ(reopened->GetString("other"), "x");
  }
}

// Keys written together land together: a process killed at any moment of a stream of paired
// writes leaves each pair whole, and a pair that meets a locked file stays pending as a pair.
TEST_F(PrefsDir, WriteIntsLandTogetherOrNotAtAll) {
  std::mt19937 rng(777);
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(dir);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      auto store = fw::PreferenceStore::Open(dir.string());
      for (int i = 1;; ++i) {
        if (!store->WriteInts({{"Level", i}, {"Owed", i}, {"Cleared", std::nullopt}}).ok()) ::_exit(2);
        if (!store->WriteInts({{"Level", i}, {"Owed", std::nullopt}, {"Cleared", i}}).ok()) ::_exit(2);
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
      }
    }
    ::close(fds[1]);
    int killAfter = std::uniform_int_distribution<int>(1, 60)(rng), value = 0, acks = 0;
    while (::read(fds[0], &value, sizeof value) == sizeof value)
      if (++acks == killAfter) {
        ::kill(pid, SIGKILL);
        break;
      }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto store = fw::PreferenceStore::Open(dir.string());
    int level = store->GetInt("Level", -1);
    ASSERT_GE(level, killAfter) << "round " << round;
    // Exactly one of the pair's partners holds the level: never both, never neither.
    EXPECT_NE(store->HasKey("Owed"), store->HasKey("Cleared")) << "round " << round;
    EXPECT_EQ(store->GetInt("Owed", level) + store->GetInt("Cleared", level), 2 * level) << "round " << round;
  }

  fs::remove_all(dir);
  WriteLevel(dir, 3);
  auto store = fw::PreferenceStore::Open(dir.string());
  auto holder = std::make_unique<OtherConnection>(db());
  holder->Exec("BEGIN IMMEDIATE; INSERT INTO prefs_text VALUES ('other', 'x');");
  fw::Status s = store->WriteInts({{"Level", 4}, {"Owed", 50}});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("\"Level\", \"Owed\" are not saved yet"), std::string::npos) << s.error();
  EXPECT_EQ(store->pendingWrites(), 2u);
  EXPECT_EQ(store->GetInt("Owed"), 50);
  EXPECT_EQ(holder->StoredInt("Level"), 3);
  EXPECT_EQ(holder->StoredInt("Owed"), -1);
  holder->Exec("COMMIT");
  holder.reset();
  store->Flush();
  EXPECT_EQ(store->pendingWrites(), 0u);
  store.reset();
  auto reopened = fw::PreferenceStore::Open(dir.string());
  EXPECT_EQ(reopened->GetInt("Level"), 4);
  EXPECT_EQ(reopened->GetInt("Owed"), 50);
}
