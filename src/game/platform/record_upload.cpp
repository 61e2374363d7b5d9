/*
 * Shared steps for sending a local log's rows: post a batch, space out the retries, mark what was
 * sent, and open the log for reading. Nothing here keeps state between calls; the caller holds the
 * current delay and the database handle.
 */
#include "game/platform/record_upload.h"

#include "engine/core/log.h"
#include "engine/prefs/sqlite_file.h"

#include <filesystem>

#include <algorithm>

#include <sqlite3.h>

#include "engine/net/web_request.h"

RecordUploader JsonPostUploader(std::shared_ptr<const std::atomic<bool>> abort) {
  return [abort = std::move(abort)](const std::string& url, const std::string& body, std::string& error) {
    fw::WebRequestOptions o;
    o.timeoutSeconds = 20;
    o.abort = abort;
    fw::WebResponse r = fw::WebRequest::Perform("POST", url, body, "application/json", o);
    if (r.failure != fw::WebFailure::None) error = r.error;
    return r.failure == fw::WebFailure::None;
  };
}

// A current delay of 0 starts the series. With a first delay of 5 and a longest of 60, repeated
// failures give 5, 10, 20, 40, 60, 60.
double NextRetryDelay(double current, double firstRetrySeconds, double maxRetrySeconds) {
  return current <= 0 ? firstRetrySeconds : std::min(current * 2, maxRetrySeconds);
}

void MarkRowsUploaded(sqlite3* db, const char* updateSql, const std::vector<int64_t>& ids, const char* logName) {
  char* err = nullptr;
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, &err) != SQLITE_OK) fw::Log::Error("{}: {}", logName, err ? err : "BEGIN failed");
  sqlite3_free(err);
  err = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, updateSql, -1, &st, nullptr) == SQLITE_OK) {
    for (int64_t id : ids) {
      sqlite3_bind_int64(st, 1, id);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, &err) != SQLITE_OK) fw::Log::Error("{}: {}", logName, err ? err : "COMMIT failed");
  sqlite3_free(err);
}

fw::Result<sqlite3*> OpenLogReadOnly(const std::string& databasePath, const char* missingText) {
  if (!std::filesystem::exists(databasePath)) return fw::MakeError(databasePath + ": " + missingText);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it holds the error text, so it
    // is read before closing.
    std::string err = fw::SqliteErrorText(db);
    if (db) sqlite3_close(db);
    return fw::MakeError(databasePath + ": " + err);
  }
  // The caller now owns the handle and has to close it.
  return db;
}
