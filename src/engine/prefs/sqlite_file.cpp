/*
 * Sorts SQLite's failures into damage and everything else, words them for a log line, and renames
 * a damaged database. A caller can pass the code from the quick check to the corruption test and
 * move the file only when that says yes. The connection has to be closed before the move, since
 * SQLite must not have its files renamed under it.
 */
#include "engine/prefs/sqlite_file.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>

namespace fw {
namespace fs = std::filesystem;

std::string SqliteErrorText(sqlite3* db) {
  if (!db) return "out of memory";
  if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL) return "the disk is full";
  return sqlite3_errmsg(db);
}

// An extended code keeps its primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff is 11,
// SQLITE_CORRUPT.
bool IsSqliteCorruption(int resultCode) {
  int primary = resultCode & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

int SqliteQuickCheck(sqlite3* db, std::string& error) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    error = SqliteErrorText(db);
    return sqlite3_extended_errcode(db);
  }
  rc = sqlite3_step(st);
  int result = SQLITE_OK;
  if (rc == SQLITE_ROW) {
    std::optional<std::string> first = SqliteColumnText(st, 0);
    // A sound file answers with the single row "ok". A NULL answer also differs from it and counts
    // as damage.
    if (first != "ok") {
      // The check lists every problem in one text; the first line says enough for a log line.
      std::string found = first.value_or("(no answer)");
      for (char& c : found)
        if (c == '\n') c = ';';
      if (found.size() > 160) {
        found.resize(160);
        found.append("...");
      }
      error = "integrity check failed: ";
      error.append(found);
      result = SQLITE_CORRUPT;
    }
  } else {
    error = SqliteErrorText(db);
    result = sqlite3_extended_errcode(db);
    // No row means no verdict, so this path must not return SQLITE_OK, which would read as a sound
    // file.
    if (result == SQLITE_OK) result = rc;
  }
  sqlite3_finalize(st);
  return result;
}

std::string MoveSqliteFileAside(const std::string& path, std::string& error) {
  auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  std::string aside = path + ".corrupt-" + std::to_string(stamp);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  // A stale journal beside a fresh file would be replayed into it: the companions go too.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    // The suffix goes after the stamp because SQLite finds a journal by the database's full name
    // plus suffix.
    if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
  }
  return aside;
}

std::optional<std::string> SqliteColumnText(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (!text) return std::nullopt;
  // The byte count is asked for after the text, so it measures the UTF-8 form and keeps embedded
  // zero bytes.
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

}  // namespace fw
