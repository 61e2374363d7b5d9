#pragma once
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace fw {

/// Helpers shared by the engine's and the game's SQLite files (the preference store, the
/// desktop event log), so that both tell damage from a passing failure the same way.

/// True for result codes that say the file's content is damaged (SQLITE_CORRUPT,
/// SQLITE_NOTADB, extended forms included). Busy, locked, full, read-only, I/O and
/// cannot-open errors are not damage: the file is fine and may work on the next try.
bool IsSqliteCorruption(int resultCode);

/// Runs "PRAGMA quick_check". Returns SQLITE_OK when the file is sound, SQLITE_CORRUPT when the
/// check reports damage, or the code of the failure that kept it from running; `error` says
/// what was found.
int SqliteQuickCheck(sqlite3* db, std::string& error);

/// Renames a damaged database and its -wal and -shm companions to `<path>.corrupt-<stamp>`
/// so that a fresh file can start in its place and the old one stays for inspection. Returns
/// the new path of the main file, or empty if it could not be moved (`error` says why).
std::string MoveSqliteFileAside(const std::string& path, std::string& error);

/// What the last call on `db` failed with, for a log line. A full disk is said as such: SQLite's
/// own text ("database or disk is full") reads like damage.
std::string SqliteErrorText(sqlite3* db);

/// A text column, or nullopt for SQL NULL (which a damaged or hand-edited file may hold even
/// where the schema forbids it).
std::optional<std::string> SqliteColumnText(sqlite3_stmt* statement, int column);

}  // namespace fw
