#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace fw {

/// The persistent key-value store behind the game's saved progress. Integers (and, for engine
/// services, short texts) by string key. Every write is its own durable transaction: once
/// SetInt returns, the value survives a crash of the process and a power loss. Main thread only.
class PreferenceStore {
 public:
  /// Opens (or creates) dir/prefs.db. A file that cannot be opened or fails its integrity check
  /// is moved aside with a log line and a fresh store is started; if even that fails the store
  /// runs in memory. Never fails.
  static std::unique_ptr<PreferenceStore> Open(const std::string& dir);
  static std::unique_ptr<PreferenceStore> InMemory();
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  /// The stored value, or def when the key is absent.
  int GetInt(std::string_view key, int def = 0) const;
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);

  std::string GetString(std::string_view key, std::string_view def = {}) const;
  void SetString(std::string_view key, std::string_view value);
  bool HasStringKey(std::string_view key) const;

  /// Writes are already durable; this checkpoints the write-ahead log into the main file.
  void Flush();

  /// Path of the database file, empty in memory.
  const std::string& path() const { return m_path; }
  bool persistent() const { return m_db != nullptr; }
  /// Where a corrupt store was moved on open, or empty.
  const std::string& movedAsidePath() const { return m_movedAside; }

 private:
  PreferenceStore() = default;
  bool OpenFile(const std::string& path, std::string& error);
  void Close();
  bool Exec(const char* sql, std::string& error);
  bool WriteRow(const char* table, std::string_view key, const void* value, bool isInt);

  sqlite3* m_db = nullptr;
  std::string m_path;
  std::string m_movedAside;
  std::map<std::string, int, std::less<>> m_ints;
  std::map<std::string, std::string, std::less<>> m_texts;
};

}  // namespace fw
