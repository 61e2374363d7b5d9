/*
 * Keeps records in a SQLite table and, when an upload address is set, sends them out in batches.
 * The constructor starts a worker and posts the opening of the database ahead of all writes;
 * Append and Replace post their work to it, and TryUpload is its idle task. m_db is used only
 * there until the worker has stopped, so it needs no lock. Sent rows stay in the table with their
 * flag set, and ReadRecent sees them through a connection of its own.
 */
#include "game/platform/desktop_record_log.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/prefs/sqlite_file.h"

namespace {
// Wall-clock time can jump when the system clock is set, so the queries order rows by id and not
// by time.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
// The column order must match the SELECT lists in TryUpload and ReadRecent. Texts are copied
// because SQLite's pointers last only until the next step or finalize. The NOT NULL columns matter
// here, as a string cannot be built from a null pointer.
LoggedRecord ReadRow(sqlite3_stmt* st) {
  LoggedRecord r;
  r.id = sqlite3_column_int64(st, 0);
  r.timeMs = sqlite3_column_int64(st, 1);
  r.kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
  r.body = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
  r.uploaded = sqlite3_column_int(st, 4) != 0;
  return r;
}
}  // namespace

DesktopRecordLog::DesktopRecordLog(Options options) : m_options(std::move(options)) {
  if (!m_options.uploader) m_options.uploader = JsonPostUploader();
  bool uploads = !m_options.uploadUrl.empty();
  // Without an address the worker gets an empty idle task. Rows then stay unsent, and a later run
  // with an address picks them up.
  m_worker = std::make_unique<JobWorker>(uploads ? JobWorker::IdleTask([this] { return TryUpload(); }) : JobWorker::IdleTask(),
                                         m_options.pace);
  // The constructor does not wait for this, so a failure to open shows only in the log.
  m_worker->Post([this] { Open(); });
}

DesktopRecordLog::~DesktopRecordLog() {
  // The worker's jobs use m_db, so it must be gone before the handle is closed.
  m_worker.reset();
  if (m_db) sqlite3_close(m_db);
}

// Every failure leaves m_db null. Later jobs test for that: writes are dropped and TryUpload only
// waits.
bool DesktopRecordLog::Open() {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_options.databasePath).parent_path(), ec);
  if (sqlite3_open(m_options.databasePath.c_str(), &m_db) != SQLITE_OK) {
    fw::Log::Error("{} {} cannot be opened: {}; records of this run are not kept", m_options.label, m_options.databasePath,
                   fw::SqliteErrorText(m_db));
    // SQLite usually returns a handle even when opening fails, and it still has to be closed,
    // after its error text has been read.
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    return false;
  }
  // Waits up to two seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(m_db, 2000);
  // Write-ahead logging lets ReadRecent read while this worker writes. AUTOINCREMENT never reuses
  // an id, so id order is the order of insertion.
  if (sqlite3_exec(m_db,
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                   "CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,"
                   " kind TEXT NOT NULL, body TEXT NOT NULL, uploaded INTEGER NOT NULL DEFAULT 0);",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    // Only damage is called damage: a full disk or a lock says nothing about the file.
    bool damaged = fw::IsSqliteCorruption(sqlite3_extended_errcode(m_db));
    fw::Log::Error("{} {} {} ({}); records of this run are not kept", m_options.label, m_options.databasePath,
                   damaged ? "is damaged" : "cannot be used now", fw::SqliteErrorText(m_db));
    sqlite3_close(m_db);
    m_db = nullptr;
    return false;
  }
  return true;
}

void DesktopRecordLog::Append(std::string kind, std::string jsonBody) {
  // The time is taken on the caller's thread, so a record keeps the moment it was made however
  // long it waits in the queue.
  m_worker->Post([this, kind = std::move(kind), body = std::move(jsonBody), at = NowMs()] {
    if (!m_db) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO records (time_ms, kind, body) VALUES (?1, ?2, ?3)", -1, &st, nullptr) != SQLITE_OK) {
      fw::Log::Error("{}: cannot record {}: {}", m_options.label, kind, fw::SqliteErrorText(m_db));
      return;
    }
    sqlite3_bind_int64(st, 1, at);
    sqlite3_bind_text(st, 2, kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, body.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) fw::Log::Error("{}: cannot record {}: {}", m_options.label, kind, fw::SqliteErrorText(m_db));
    sqlite3_finalize(st);
  });
}

// Overwrites the newest record of this kind whose key fields equal those of the new body, or adds
// one if none matches. With the key "ad" and a body of {"ad":"x"}, the latest row of the kind with
// ad "x" is changed. Without keys it is simply the latest row of the kind.
void DesktopRecordLog::Replace(std::string kind, std::string jsonBody, std::vector<std::string> keyFields) {
  std::string match;
  for (const auto& f : keyFields) {
    // The names become part of the SQL text, where a quote would change the statement. "ad_id"
    // passes, "id2" and an empty name do not.
    bool plain = !f.empty() && std::all_of(f.begin(), f.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; });
    if (!plain) {
      fw::Log::Error("{}: \"{}\" cannot name a record field; the record is appended", m_options.label, f);
      Append(std::move(kind), std::move(jsonBody));
      return;
    }
    // IS treats two NULLs as equal, unlike =, so a field missing from both bodies still counts as
    // a match.
    match += fmt::format(" AND json_extract(body, '$.{0}') IS json_extract(?2, '$.{0}')", f);
  }
  // Clearing uploaded puts a record that was already sent back in line, so its new text goes out
  // too.
  std::string sql = "UPDATE records SET body = ?2, time_ms = ?3, uploaded = 0 WHERE id = (SELECT id FROM records WHERE kind = ?1" + match +
                    " ORDER BY id DESC LIMIT 1)";
  m_worker->Post([this, kind = std::move(kind), body = std::move(jsonBody), sql = std::move(sql), at = NowMs()] {
    if (!m_db) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      fw::Log::Error("{}: cannot update {}: {}", m_options.label, kind, sqlite3_errmsg(m_db));
      return;
    }
    sqlite3_bind_text(st, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, body.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, at);
    bool done = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!done) fw::Log::Error("{}: cannot update {}: {}", m_options.label, kind, sqlite3_errmsg(m_db));
    // With no row changed, or after a failed update, the code goes on to a plain insert so that
    // the record is not lost.
    if (done && sqlite3_changes(m_db) > 0) return;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO records (time_ms, kind, body) VALUES (?1, ?2, ?3)", -1, &st, nullptr) != SQLITE_OK) return;
    sqlite3_bind_int64(st, 1, at);
    sqlite3_bind_text(st, 2, kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, body.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) fw::Log::Error("{}: cannot record {}: {}", m_options.label, kind, sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
  });
}

void DesktopRecordLog::Flush() { m_worker->Flush(); }

// The returned time is the wait before the next try. With 120 unsent rows and a batch size of 50,
// three successful calls send 50, 50 and 20 rows and return 0, and the fourth finds nothing and
// waits 500 ms.
std::chrono::milliseconds DesktopRecordLog::TryUpload() {
  using std::chrono::milliseconds;
  if (!m_db) return milliseconds(200);
  std::vector<LoggedRecord> batch;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(m_db, "SELECT id, time_ms, kind, body, uploaded FROM records WHERE uploaded = 0 ORDER BY id LIMIT ?1", -1,
                         &st, nullptr) != SQLITE_OK)
    return milliseconds(60000);
  sqlite3_bind_int(st, 1, m_options.batchSize);
  while (sqlite3_step(st) == SQLITE_ROW) batch.push_back(ReadRow(st));
  sqlite3_finalize(st);
  if (batch.empty()) return milliseconds(500);
  nlohmann::json body = nlohmann::json::array();
  for (const auto& r : batch) {
    // A body that does not parse is sent as an empty object, so one bad row cannot hold up those
    // behind it.
    auto parsed = fw::AssetStore::ParseJson(r.body, "record");
    body.push_back({{"kind", r.kind}, {"time_ms", r.timeMs}, {"record", parsed ? parsed.value() : nlohmann::json::object()}});
  }
  std::string error;
  // A damaged row's text need not be UTF-8; strict dumping would throw on this worker.
  std::string document = nlohmann::json{{"records", body}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // A failure marks nothing, so the next try starts again from the same oldest rows.
  if (!m_options.uploader(m_options.uploadUrl, document, error)) {
    m_retryDelay = NextRetryDelay(m_retryDelay, m_options.firstRetrySeconds, m_options.maxRetrySeconds);
    fw::Log::Warning("{} upload to {} failed ({}); {} records kept, next try in {:.0f} s", m_options.label, m_options.uploadUrl, error,
                     batch.size(), m_retryDelay);
    return milliseconds(static_cast<int64_t>(m_retryDelay * 1000));
  }
  // Zero tells the next failure to start the back-off anew.
  m_retryDelay = 0;
  std::vector<int64_t> ids;
  for (const auto& r : batch) ids.push_back(r.id);
  // Comes after the successful send: if the run ends between the two, the rows are sent again and
  // not lost.
  MarkRowsUploaded(m_db, "UPDATE records SET uploaded = 1 WHERE id = ?1", ids, "record log");
  return milliseconds(0);
}

fw::Result<std::vector<LoggedRecord>> DesktopRecordLog::ReadRecent(const std::string& databasePath, int count) {
  auto opened = OpenLogReadOnly(databasePath, "no log yet");
  if (!opened) return fw::MakeError(opened.error());
  sqlite3* db = opened.value();
  std::vector<LoggedRecord> out;
  sqlite3_stmt* st = nullptr;
  // The inner query takes the newest rows and the outer one turns them round: from ids 1 to 10 a
  // count of 3 picks 10, 9, 8 and returns 8, 9, 10.
  if (sqlite3_prepare_v2(db,
                         "SELECT id, time_ms, kind, body, uploaded FROM (SELECT * FROM records ORDER BY id DESC LIMIT ?1) ORDER BY id",
                         -1, &st, nullptr) != SQLITE_OK) {
    // The text is read from the connection, so this must come before the close.
    std::string err = fw::SqliteErrorText(db);
    sqlite3_close(db);
    return fw::MakeError(databasePath + ": " + err);
  }
  sqlite3_bind_int(st, 1, count);
  while (sqlite3_step(st) == SQLITE_ROW) out.push_back(ReadRow(st));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}
