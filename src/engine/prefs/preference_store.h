#pragma once
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/result.h"

struct sqlite3;

namespace fw {

/// The persistent key-value store behind the game's saved progress. Integers (and, for engine
/// services, short texts) by string key. Every write is its own durable transaction: once
/// SetInt returns an ok Status, the value survives a crash of the process and a power loss.
///
/// A write that cannot reach the file (another process holds it locked, the disk is full)
/// waits at most a few tens of milliseconds, never seconds, and returns an error Status that
/// is also logged. The value then stays in the in-memory view marked pending (pendingWrites())
/// and goes to the file with the next write, Flush() or the store's destruction, in one
/// transaction with everything else pending. Main thread only.
class PreferenceStore {
 public:
  /// Opens (or creates) dir/prefs.db. Never fails:
  /// - a damaged file (SQLite reports corruption or "not a database", or the quick check
  ///   fails) is moved aside with a log line and a fresh store is started in its place;
  /// - a file that cannot be used now (locked, read-only, disk full, I/O error, not a file) is
  ///   left exactly as it is with a warning: this run reads what it can of it and keeps its
  ///   writes in memory, and the next launch tries the file again.
  static std::unique_ptr<PreferenceStore> Open(const std::string& dir);
  static std::unique_ptr<PreferenceStore> InMemory();
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  /// The stored value, or def when the key is absent.
  int GetInt(std::string_view key, int def = 0) const;
  [[nodiscard]] Status SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  [[nodiscard]] Status DeleteKey(std::string_view key);

  /// One integer key's new value in WriteInts; no value deletes the key.
  struct IntWrite {
    std::string_view key;
    std::optional<int> value;
  };
  /// Changes several integer keys in one transaction: after a crash or power loss the file
  /// holds all of them or none. For values that only mean something together (a level raised
  /// with what its win still owes). A write that cannot reach the file leaves all of them
  /// pending together, as SetInt does for one.
  [[nodiscard]] Status WriteInts(std::initializer_list<IntWrite> writes);

  std::string GetString(std::string_view key, std::string_view def = {}) const;
  [[nodiscard]] Status SetString(std::string_view key, std::string_view value);
  bool HasStringKey(std::string_view key) const;

  /// Retries pending writes (logging a failure), then checkpoints the write-ahead log into the
  /// main file. Acknowledged writes are durable without it.
  void Flush();

  /// Path of the database file, empty in memory.
  const std::string& path() const { return m_path; }
  /// True while the values go to a file.
  bool persistent() const { return m_db != nullptr; }
  /// True when a file exists that could not be used this run: values live in memory only.
  bool runningFromMemory() const { return !m_unusedPath.empty(); }
  /// Keys whose last change has not reached the file yet.
  size_t pendingWrites() const { return m_pendingInts.size() + m_pendingTexts.size(); }
  /// Where a corrupt store was moved on open, or empty.
  const std::string& movedAsidePath() const { return m_movedAside; }

 private:
  enum class OpenOutcome { Ok, Damaged, Unusable };
  PreferenceStore() = default;
  OpenOutcome OpenFile(const std::string& path, std::string& error);
  void Close();
  /// Writes every pending key (upsert, or delete when absent from the view) in one transaction.
  Status CommitPending();
  Status Write(std::string_view key, bool isInt);
  /// Commits what is pending; the error names `what` (the keys just changed).
  Status CommitOrKeepPending(std::string_view what);

  sqlite3* m_db = nullptr;
  std::string m_path;
  std::string m_movedAside;
  std::string m_unusedPath;  // the file left alone this run
  std::map<std::string, int, std::less<>> m_ints;
  std::map<std::string, std::string, std::less<>> m_texts;
  std::set<std::string, std::less<>> m_pendingInts, m_pendingTexts;
};

}  // namespace fw
