#include "engine/prefs/preference_store.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>

#include "engine/core/log.h"

namespace fw {
namespace fs = std::filesystem;

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
  return std::unique_ptr<PreferenceStore>(new PreferenceStore());
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& dir) {
  auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore());
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string path = (fs::path(dir) / "prefs.db").string();
  std::string error;
  if (store->OpenFile(path, error)) return store;

  store->Close();
  Log::Error("preference store {} is unreadable ({}); moving it aside and starting a fresh one", path, error);
  auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  std::string aside = path + ".corrupt-" + std::to_string(stamp);
  fs::rename(path, aside, ec);
  if (!ec) store->m_movedAside = aside;
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::rename(path + suffix, aside + suffix, ec);
  }
  if (store->OpenFile(path, error)) {
    Log::Warning("preference store: the damaged file was kept as {}", aside);
    return store;
  }
  store->Close();
  Log::Error("preference store {} cannot be created ({}); progress will not be saved this run", path, error);
  store->m_ints.clear();
  store->m_texts.clear();
  return store;
}

PreferenceStore::~PreferenceStore() {
  Flush();
  Close();
}

void PreferenceStore::Close() {
  if (m_db) sqlite3_close(m_db);
  m_db = nullptr;
}

bool PreferenceStore::Exec(const char* sql, std::string& error) {
  char* msg = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    error = msg ? msg : sqlite3_errmsg(m_db);
    sqlite3_free(msg);
    return false;
  }
  return true;
}

bool PreferenceStore::OpenFile(const std::string& path, std::string& error) {
  m_ints.clear();
  m_texts.clear();
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    return false;
  }
  sqlite3_busy_timeout(m_db, 2000);
  // WAL with full sync: a commit that returned is on disk.
  if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) return false;
  {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(m_db);
      return false;
    }
    bool ok = sqlite3_step(st) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    if (!ok) error = "integrity check failed";
    sqlite3_finalize(st);
    if (!ok) return false;
  }
  if (!Exec("CREATE TABLE IF NOT EXISTS prefs_int (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS prefs_text (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
            error))
    return false;
  for (const char* table : {"prefs_int", "prefs_text"}) {
    sqlite3_stmt* st = nullptr;
    std::string sql = std::string("SELECT key, value FROM ") + table;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(m_db);
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (table[6] == 'i')
        m_ints[key] = static_cast<int>(sqlite3_column_int64(st, 1));
      else
        m_texts[key] = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(m_db);
      return false;
    }
  }
  m_path = path;
  return true;
}

bool PreferenceStore::WriteRow(const char* table, std::string_view key, const void* value, bool isInt) {
  if (!m_db) return false;
  std::string sql = std::string("INSERT INTO ") + table + " (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    Log::Error("preference store {}: cannot write \"{}\": {}", m_path, key, sqlite3_errmsg(m_db));
    return false;
  }
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (isInt) {
    sqlite3_bind_int64(st, 2, *static_cast<const int*>(value));
  } else {
    auto* s = static_cast<const std::string_view*>(value);
    sqlite3_bind_text(st, 2, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    Log::Error("preference store {}: write of \"{}\" failed: {}", m_path, key, sqlite3_errmsg(m_db));
    return false;
  }
  return true;
}

int PreferenceStore::GetInt(std::string_view key, int def) const {
  auto it = m_ints.find(key);
  return it == m_ints.end() ? def : it->second;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  m_ints[std::string(key)] = value;
  WriteRow("prefs_int", key, &value, true);
}

bool PreferenceStore::HasKey(std::string_view key) const { return m_ints.find(key) != m_ints.end(); }

void PreferenceStore::DeleteKey(std::string_view key) {
  if (auto it = m_ints.find(key); it != m_ints.end()) m_ints.erase(it);
  if (!m_db) return;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(m_db, "DELETE FROM prefs_int WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
  }
  sqlite3_finalize(st);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
  auto it = m_texts.find(key);
  return it == m_texts.end() ? std::string(def) : it->second;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  m_texts[std::string(key)] = std::string(value);
  WriteRow("prefs_text", key, &value, false);
}

bool PreferenceStore::HasStringKey(std::string_view key) const { return m_texts.find(key) != m_texts.end(); }

void PreferenceStore::Flush() {
  if (!m_db) return;
  sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace fw
