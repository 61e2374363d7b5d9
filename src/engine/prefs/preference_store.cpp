#include "engine/prefs/preference_store.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/prefs/sqlite_file.h"

namespace fw {
namespace fs = std::filesystem;

namespace {

// Opening happens once, before the first frame: a short wait there lets a competing writer
// finish its commit. Writes happen during frames and must never stall one noticeably; a
// write that loses the race stays pending instead. At destruction the game is quitting and
// a longer wait is the last chance for pending values.
constexpr int kOpenBusyMilliseconds = 500;
constexpr int kWriteBusyMilliseconds = 30;
constexpr int kCloseBusyMilliseconds = 1000;

using IntMap = std::map<std::string, int, std::less<>>;
using TextMap = std::map<std::string, std::string, std::less<>>;

// sqlite3_bind_text binds SQL NULL for a null pointer, which is what an empty string_view may
// carry: an empty key or value must be stored as the empty text.
void BindText(sqlite3_stmt* st, int index, std::string_view text) {
  sqlite3_bind_text(st, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int ErrorCode(sqlite3* db, int rc) {
  int ext = db ? sqlite3_extended_errcode(db) : rc;
  return ext != SQLITE_OK ? ext : rc;
}

int Exec(sqlite3* db, const char* sql, std::string& error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    error = SqliteErrorText(db);
    rc = ErrorCode(db, rc);
  }
  sqlite3_free(msg);
  return rc;
}

// Reads both tables. Rows a damaged or hand-edited file may hold against the schema (a NULL
// key or value, an integer that is not one or does not fit) are skipped with a warning; the
// rest of the store still loads.
int ReadRows(sqlite3* db, const std::string& path, IntMap& ints, TextMap& texts, std::string& error) {
  for (const char* table : {"prefs_int", "prefs_text"}) {
    bool isInt = table[6] == 'i';
    sqlite3_stmt* st = nullptr;
    std::string sql = std::string("SELECT key, value, rowid FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      error = SqliteErrorText(db);
      return ErrorCode(db, SQLITE_ERROR);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::optional<std::string> key = SqliteColumnText(st, 0);
      int64_t rowid = sqlite3_column_int64(st, 2);
      if (!key) {
        Log::Warning("preference store {}: skipped row {} of {}: it has no key", path, rowid, table);
        continue;
      }
      if (isInt) {
        int64_t v = sqlite3_column_int64(st, 1);
        if (sqlite3_column_type(st, 1) != SQLITE_INTEGER || v < INT_MIN || v > INT_MAX) {
          Log::Warning("preference store {}: skipped \"{}\": its value is not a 32-bit integer", path, *key);
          continue;
        }
        ints[*key] = static_cast<int>(v);
      } else {
        std::optional<std::string> value = SqliteColumnText(st, 1);
        if (!value) {
          Log::Warning("preference store {}: skipped text \"{}\": it has no value", path, *key);
          continue;
        }
        texts[*key] = std::move(*value);
      }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      error = SqliteErrorText(db);
      return ErrorCode(db, rc);
    }
  }
  return SQLITE_OK;
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
  return std::unique_ptr<PreferenceStore>(new PreferenceStore());
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& dir) {
  auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore());
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string path = (fs::path(dir) / "prefs.db").string();
  if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec)
    Log::Warning("preference store {} is empty (0 bytes); starting a fresh store in it", path);

  bool existed = fs::exists(path, ec);
  std::string error;
  OpenOutcome outcome = store->OpenFile(path, error);
  if (outcome == OpenOutcome::Ok) return store;
  store->Close();
  // SQLite only says "unable to open database file"; a folder that takes no new files (the
  // write-ahead log needs two beside the store) is the usual reason.
  if (::access(dir.c_str(), W_OK) != 0) error += fmt::format("; the folder {} is not writable", dir);

  if (outcome == OpenOutcome::Unusable && !existed) {
    store->m_unusedPath = path;
    Log::Error("preference store {} cannot be created ({}); progress of this run is kept in memory only", path, error);
    return store;
  }
  if (outcome == OpenOutcome::Unusable) {
    // Nothing says the file is bad: renaming it would throw the player's progress away over a
    // lock or a full disk. Leave it, read what can be read, and try it again next launch.
    store->m_unusedPath = path;
    sqlite3* ro = nullptr;
    std::string readError;
    bool seeded = false;
    if (sqlite3_open_v2(path.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(ro, kWriteBusyMilliseconds);
      IntMap ints;
      TextMap texts;
      if (ReadRows(ro, path, ints, texts, readError) == SQLITE_OK) {
        store->m_ints = std::move(ints);
        store->m_texts = std::move(texts);
        seeded = true;
      }
    }
    if (ro) sqlite3_close(ro);
    Log::Error("preference store {} cannot be used now ({}); the file is left as it is and tried again at the next "
               "launch; this run {} and keeps its changes in memory only",
               path, error, seeded ? "starts from the values it holds" : "starts from the defaults");
    return store;
  }

  Log::Error("preference store {} is unreadable ({}); moving it aside and starting a fresh one", path, error);
  std::string moveError;
  store->m_movedAside = MoveSqliteFileAside(path, moveError);
  if (store->m_movedAside.empty()) {
    Log::Error("preference store {} cannot be moved aside ({}); progress will not be saved this run", path, moveError);
    store->m_unusedPath = path;
    return store;
  }
  if (store->OpenFile(path, error) == OpenOutcome::Ok) {
    Log::Warning("preference store: the damaged file was kept as {}", store->m_movedAside);
    return store;
  }
  store->Close();
  Log::Error("preference store {} cannot be created ({}); progress will not be saved this run", path, error);
  store->m_unusedPath = path;
  store->m_ints.clear();
  store->m_texts.clear();
  return store;
}

PreferenceStore::~PreferenceStore() {
  if (m_db && pendingWrites() > 0) {
    sqlite3_busy_timeout(m_db, kCloseBusyMilliseconds);
    Status s = CommitPending();
    if (!s) {
      Log::Error("preference store {}: {} changes are lost: {}", m_path, pendingWrites(), s.error());
      m_pendingInts.clear();
      m_pendingTexts.clear();
    }
  }
  Flush();
  Close();
}

void PreferenceStore::Close() {
  if (m_db) sqlite3_close(m_db);
  m_db = nullptr;
}

PreferenceStore::OpenOutcome PreferenceStore::OpenFile(const std::string& path, std::string& error) {
  m_ints.clear();
  m_texts.clear();
  auto fail = [&](int rc) { return IsSqliteCorruption(rc) ? OpenOutcome::Damaged : OpenOutcome::Unusable; };
  int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = SqliteErrorText(m_db);
    return fail(ErrorCode(m_db, rc));
  }
  sqlite3_busy_timeout(m_db, kOpenBusyMilliseconds);
  // WAL with full sync: a commit that returned is on disk.
  if ((rc = Exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) != SQLITE_OK) return fail(rc);
  if ((rc = SqliteQuickCheck(m_db, error)) != SQLITE_OK) return fail(rc);
  if ((rc = Exec(m_db,
                 "CREATE TABLE IF NOT EXISTS prefs_int (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS prefs_text (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
                 error)) != SQLITE_OK)
    return fail(rc);
  if ((rc = ReadRows(m_db, path, m_ints, m_texts, error)) != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(m_db, kWriteBusyMilliseconds);
  m_path = path;
  return OpenOutcome::Ok;
}

Status PreferenceStore::CommitPending() {
  std::string error;
  auto abort = [&](const std::string& what) {
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return MakeError(what + ": " + error);
  };
  // IMMEDIATE takes the write lock up front, so a busy file fails here, before any row.
  if (Exec(m_db, "BEGIN IMMEDIATE", error) != SQLITE_OK) return abort("cannot start a write");
  for (int pass = 0; pass < 2; ++pass) {
    bool ints = pass == 0;
    const auto& pending = ints ? m_pendingInts : m_pendingTexts;
    const char* table = ints ? "prefs_int" : "prefs_text";
    std::string upsert = std::string("INSERT INTO ") + table +
                         " (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    std::string remove = std::string("DELETE FROM ") + table + " WHERE key = ?1";
    for (const std::string& key : pending) {
      bool present = ints ? m_ints.count(key) > 0 : m_texts.count(key) > 0;
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(m_db, present ? upsert.c_str() : remove.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = SqliteErrorText(m_db);
        return abort("cannot write \"" + key + "\"");
      }
      BindText(st, 1, key);
      if (present) {
        if (ints) sqlite3_bind_int64(st, 2, m_ints.find(key)->second);
        else BindText(st, 2, m_texts.find(key)->second);
      }
      int rc = sqlite3_step(st);
      sqlite3_finalize(st);
      if (rc != SQLITE_DONE) {
        error = SqliteErrorText(m_db);
        return abort("write of \"" + key + "\" failed");
      }
    }
  }
  if (Exec(m_db, "COMMIT", error) != SQLITE_OK) return abort("commit failed");
  m_pendingInts.clear();
  m_pendingTexts.clear();
  return {};
}

Status PreferenceStore::Write(std::string_view key, bool isInt) {
  if (!m_db) {
    if (m_unusedPath.empty()) return {};  // an in-memory store by choice: nothing to persist
    return MakeError(fmt::format("preference store {} is not in use this run; \"{}\" is kept in memory only", m_unusedPath, key));
  }
  (isInt ? m_pendingInts : m_pendingTexts).emplace(key);
  return CommitOrKeepPending(fmt::format("\"{}\" is", key));
}

Status PreferenceStore::CommitOrKeepPending(std::string_view what) {
  Status s = CommitPending();
  if (s) return s;
  std::string message = fmt::format("preference store {}: {} not saved yet ({}); {} changes pending, retried with the next write",
                                    m_path, what, s.error(), pendingWrites());
  Log::Warning("{}", message);
  return MakeError(std::move(message));
}

Status PreferenceStore::WriteInts(std::initializer_list<IntWrite> writes) {
  std::string keys;
  for (const IntWrite& w : writes) {
    if (w.value) m_ints.insert_or_assign(std::string(w.key), *w.value);
    else if (auto it = m_ints.find(w.key); it != m_ints.end()) m_ints.erase(it);
    if (m_db) m_pendingInts.emplace(w.key);
    keys += fmt::format("{}\"{}\"", keys.empty() ? "" : ", ", w.key);
  }
  if (!m_db) {
    if (m_unusedPath.empty()) return {};
    return MakeError(fmt::format("preference store {} is not in use this run; {} are kept in memory only", m_unusedPath, keys));
  }
  // Every pending key goes in the one transaction CommitPending opens, so these land together.
  return CommitOrKeepPending(keys + (writes.size() == 1 ? " is" : " are"));
}

int PreferenceStore::GetInt(std::string_view key, int def) const {
  auto it = m_ints.find(key);
  return it == m_ints.end() ? def : it->second;
}

Status PreferenceStore::SetInt(std::string_view key, int value) {
  m_ints.insert_or_assign(std::string(key), value);
  return Write(key, true);
}

bool PreferenceStore::HasKey(std::string_view key) const { return m_ints.find(key) != m_ints.end(); }

Status PreferenceStore::DeleteKey(std::string_view key) {
  auto it = m_ints.find(key);
  if (it == m_ints.end()) return {};
  m_ints.erase(it);
  return Write(key, true);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
  auto it = m_texts.find(key);
  return it == m_texts.end() ? std::string(def) : it->second;
}

Status PreferenceStore::SetString(std::string_view key, std::string_view value) {
  m_texts.insert_or_assign(std::string(key), std::string(value));
  return Write(key, false);
}

bool PreferenceStore::HasStringKey(std::string_view key) const { return m_texts.find(key) != m_texts.end(); }

void PreferenceStore::Flush() {
  if (!m_db) return;
  if (pendingWrites() > 0) {
    Status s = CommitPending();
    if (!s) Log::Warning("preference store {}: {} changes still pending: {}", m_path, pendingWrites(), s.error());
  }
  sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace fw
