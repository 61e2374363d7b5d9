/*
 * Records analytics events in a local SQLite database and, when an upload URL is set, posts them
 * to a server in batches. Public calls queue jobs on one worker, which owns the database handle,
 * the launch number and the collection flag, so these need no lock; completion handlers run there
 * too. The constructor queues the opening of the database before any other job, and an unusable
 * database leaves the handle null, which later jobs check. Between jobs the worker's idle task
 * sends rows not yet marked as uploaded. ReadRecent stands apart and reads through its own
 * read-only connection.
 */
#include "game/platform/desktop_analytics_service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/io/printable_text.h"
#include "engine/net/web_url.h"
#include "engine/prefs/sqlite_file.h"

namespace {

// Wall-clock time since the Unix epoch. It can jump back when the system clock is set, which is
// why the queries order events by id and not by time.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ParamsJson(const std::vector<AnalyticsParameter>& parameters) {
  nlohmann::json j = nlohmann::json::object();
  // The visit keeps each value's own type, so numbers stay numbers in the JSON. When a name occurs
  // twice the last value wins, and an empty list gives "{}".
  for (const auto& p : parameters) std::visit([&](const auto& v) { j[p.name] = v; }, p.value);
  return j.dump();
}

int Exec(sqlite3* db, const char* sql, std::string& error) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    error = fw::SqliteErrorText(db);
    // The extended code is preferred because it says more about the cause, and OpenDatabase
    // decides from the returned code whether the file counts as damaged.
    rc = sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc;
  }
  sqlite3_free(err);
  return rc;
}

// The launch counter as stored: a decimal number from 0 up, with room for one more launch.
std::optional<int64_t> ParseLaunch(const std::string& text) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be digits: "12" passes, while "", "12x" and "+3" do not. The largest
  // 64-bit value is refused too, because the constructor adds one to the result.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v == std::numeric_limits<int64_t>::max())
    return std::nullopt;
  return v;
}

int64_t HighestLoggedLaunch(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int64_t highest = 0;
  // MAX over no rows still returns one row holding NULL, which reads as 0, so an empty table gives
  // 0 and the next launch is 1. The upper bound leaves out the largest 64-bit value, so adding one
  // cannot overflow.
  if (sqlite3_prepare_v2(db, "SELECT MAX(launch) FROM events WHERE launch >= 0 AND launch < ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(st, 1, std::numeric_limits<int64_t>::max());
    if (sqlite3_step(st) == SQLITE_ROW) highest = sqlite3_column_int64(st, 0);
  }
  sqlite3_finalize(st);
  return highest;
}

// Gives nullopt both when the key is absent and when the query cannot be prepared, so callers
// treat the two alike.
std::optional<std::string> MetaGet(sqlite3* db, const char* key) {
  sqlite3_stmt* st = nullptr;
  std::optional<std::string> value;
  if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) value = fw::SqliteColumnText(st, 0);
  }
  sqlite3_finalize(st);
  return value;
}

void MetaSet(sqlite3* db, const char* key, const std::string& value) {
  sqlite3_stmt* st = nullptr;
  // The key is the table's primary key, so writing an existing one replaces its value and there is
  // one row per key.
  if (sqlite3_prepare_v2(db, "INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
  }
  sqlite3_finalize(st);
}

// Columns: id, time_ms, launch, name, params, uploaded.
EventRecord ReadRow(sqlite3_stmt* st) {
  // Columns are read by position, so the SELECT lists in TryUpload and ReadRecent must keep this
  // order.
  EventRecord r;
  r.id = sqlite3_column_int64(st, 0);
  r.timeMs = sqlite3_column_int64(st, 1);
  r.launch = sqlite3_column_int64(st, 2);
  r.name = fw::SqliteColumnText(st, 3).value_or("");
  r.parameters = fw::SqliteColumnText(st, 4).value_or("{}");
  r.uploaded = sqlite3_column_int(st, 5) != 0;
  return r;
}

}  // namespace

DesktopAnalyticsService::DesktopAnalyticsService(Options options) : m_options(std::move(options)) {
  // The default uploader shares the stop flag, through which a post can learn that the service is
  // closing.
  if (!m_options.uploader) m_options.uploader = JsonPostUploader(m_stopping);
  bool uploads = !m_options.uploadUrl.empty();
  // Without an upload URL the worker gets an empty idle task and events are only stored.
  m_worker = std::make_unique<JobWorker>(uploads ? JobWorker::IdleTask([this] { return TryUpload(); }) : JobWorker::IdleTask(),
                                         m_options.pace);
  m_worker->Post([this] {
    // On failure m_db stays null: later events are dropped and requests for the instance id answer
    // false.
    if (!OpenDatabase()) return;
    // launchesBefore counts only while the database holds no counter of its own. With
    // launchesBefore 4 and nothing stored this run is launch 5; with "7" stored it is launch 8.
    // The clamp leaves room for the added one.
    int64_t previous = std::clamp<int64_t>(m_options.launchesBefore, 0, std::numeric_limits<int64_t>::max() - 1);
    if (std::optional<std::string> stored = MetaGet(m_db, "launch")) {
      if (std::optional<int64_t> parsed = ParseLaunch(*stored)) {
        previous = *parsed;
      } else {
        // Launch numbers only go up: carry on from the highest one the events carry.
        previous = HighestLoggedLaunch(m_db);
        fw::Log::Warning("event log {}: the stored launch counter \"{}\" is not a valid count; counting on from {}",
                         m_options.databasePath, fw::PrintableText(*stored, 40), previous);
      }
    }
    m_launch = previous + 1;
    // Stored at the start of the run, so a run that crashes has still used up its number.
    MetaSet(m_db, "launch", std::to_string(m_launch));
  });
}

DesktopAnalyticsService::~DesktopAnalyticsService() {
  // The order matters: the flag first, so that no new upload begins, then the worker, whose jobs
  // use m_db, and the handle only when nothing can touch it any more.
  m_stopping->store(true);
  m_worker.reset();
  if (m_db) sqlite3_close(m_db);
}

void DesktopAnalyticsService::Shutdown() {
  // With the flag set before the flush, queued events are still written but the idle task starts
  // no further upload.
  m_stopping->store(true);
  m_worker->Flush();
}

// Can fail with m_db still set, since SQLite usually hands out a handle even when opening fails;
// OpenDatabase closes it.
int DesktopAnalyticsService::TryOpen(std::string& error) {
  int rc = sqlite3_open(m_options.databasePath.c_str(), &m_db);
  if (rc != SQLITE_OK) {
    error = fw::SqliteErrorText(m_db);
    return m_db ? sqlite3_extended_errcode(m_db) : rc;
  }
  // Set before the first statement, so that this and the later ones wait up to two seconds for
  // another connection's lock before failing.
  sqlite3_busy_timeout(m_db, 2000);
  // Write-ahead logging lets another connection, such as the one in ReadRecent, read while this
  // one writes.
  if ((rc = Exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error)) != SQLITE_OK) return rc;
  // Damage is looked for before the tables are created, so it is found here and not by some later
  // insert.
  if ((rc = fw::SqliteQuickCheck(m_db, error)) != SQLITE_OK) return rc;
  return Exec(m_db,
              "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,"
              " launch INTEGER NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, uploaded INTEGER NOT NULL DEFAULT 0);",
              error);
}

bool DesktopAnalyticsService::OpenDatabase() {
  const std::string& path = m_options.databasePath;
  std::error_code ec;
  // The error code is not examined: if the folder cannot be made, opening the file fails and is
  // reported below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  auto close = [this] {
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
  };
  std::string error;
  int rc = TryOpen(error);
  if (rc == SQLITE_OK) return true;
  close();
  if (!fw::IsSqliteCorruption(rc)) {
    // A lock or a full disk says nothing about the file: it stays for the next launch.
    fw::Log::Error("event log {} cannot be used now ({}); the file is left as it is and tried again at the next launch; "
                   "events of this run are not kept",
                   path, error);
    return false;
  }
  fw::Log::Error("event log {} is damaged ({}); moving it aside and starting a fresh one", path, error);
  std::string moveError;
  std::string aside = fw::MoveSqliteFileAside(path, moveError);
  if (aside.empty()) {
    fw::Log::Error("event log {} cannot be moved aside ({}); events of this run are not kept", path, moveError);
    return false;
  }
  // This second attempt works on a new file under the old name and is the last one; if it fails
  // too, the run goes on without a log.
  if ((rc = TryOpen(error)) != SQLITE_OK) {
    close();
    fw::Log::Error("event log {} cannot be created ({}); events of this run are not kept", path, error);
    return false;
  }
  fw::Log::Warning("event log: the damaged file was kept as {}", aside);
  return true;
}

void DesktopAnalyticsService::Flush() { m_worker->Flush(); }

void DesktopAnalyticsService::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  // The handler runs on the worker, so a caller that touches game state must bring the result to
  // the main thread itself.
  m_worker->Post([this, done] { done(m_options.dependencyStatus); });
}

void DesktopAnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
  // Goes through the same queue as the events, so the switch takes effect in call order: events
  // logged before it keep the old setting even if they are not yet written.
  m_worker->Post([this, enabled] { m_collectionEnabled = enabled; });
}

void DesktopAnalyticsService::LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) {
  // The name is copied because the view may not outlive the call, and the time is taken here so
  // that the row shows when the event happened, not when the worker got to it.
  m_worker->Post([this, name = std::string(name), params = ParamsJson(parameters), at = NowMs()] {
    if (!m_db || !m_collectionEnabled) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO events (time_ms, launch, name, params) VALUES (?1, ?2, ?3, ?4)", -1, &st,
                           nullptr) != SQLITE_OK) {
      fw::Log::Error("event log: cannot record {}: {}", name, fw::SqliteErrorText(m_db));
      return;
    }
    sqlite3_bind_int64(st, 1, at);
    sqlite3_bind_int64(st, 2, m_launch);
    sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, params.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) fw::Log::Error("event log: cannot record {}: {}", name, fw::SqliteErrorText(m_db));
    sqlite3_finalize(st);
  });
}

void DesktopAnalyticsService::GetAnalyticsInstanceId(std::function<void(bool, std::string)> done) {
  m_worker->Post([this, done] {
    if (!m_db) {
      done(false, {});
      return;
    }
    std::string id = MetaGet(m_db, "instance_id").value_or("");
    // The id is made on the first request and stored, so later launches with the same database
    // return it again. Two 64-bit numbers give 32 hexadecimal digits, and an empty stored value
    // counts as missing.
    if (id.empty()) {
      std::random_device rd;
      std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd());
      id = fmt::format("{:016x}{:016x}", rng(), rng());
      MetaSet(m_db, "instance_id", id);
    }
    done(true, id);
  });
}

// The returned time is how long to wait before the next attempt. It ranges from 0 after a
// successful batch, so a backlog drains batch by batch, to a minute when stopping or when the
// query cannot be prepared.
std::chrono::milliseconds DesktopAnalyticsService::TryUpload() {
  using std::chrono::milliseconds;
  if (!m_db) return milliseconds(200);  // not open yet (or unusable): look again shortly
  if (m_stopping->load()) return milliseconds(60000);
  std::vector<EventRecord> batch;
  {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT id, time_ms, launch, name, params, uploaded FROM events WHERE uploaded = 0 ORDER BY id LIMIT ?1",
                           -1, &st, nullptr) != SQLITE_OK)
      return milliseconds(60000);
    sqlite3_bind_int(st, 1, m_options.batchSize);
    while (sqlite3_step(st) == SQLITE_ROW) batch.push_back(ReadRow(st));
    sqlite3_finalize(st);
  }
  if (batch.empty()) return milliseconds(500);
  nlohmann::json body = nlohmann::json::array();
  for (const auto& r : batch) {
    // Parameters are stored as text and parsed again so that they are sent as an object and not as
    // a quoted string. Text that does not parse to an object is replaced by an empty one, so one
    // bad row cannot block the batch.
    auto params = fw::AssetStore::ParseJson(r.parameters, "event parameters");
    body.push_back({{"name", r.name}, {"time_ms", r.timeMs}, {"launch", r.launch},
                    {"params", params && params.value().is_object() ? params.value() : nlohmann::json::object()}});
  }
  std::string error;
  // A damaged row's text need not be UTF-8; strict dumping would throw on this worker.
  std::string document = nlohmann::json{{"events", body}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Rows are marked only after the upload succeeded. A run that ends between the two steps sends
  // the same rows again next time, so the receiver can see an event twice but none is lost.
  if (!m_options.uploader(m_options.uploadUrl, document, error)) {
    // A post cut short by shutdown is not a server failure, so it neither lengthens the retry
    // delay nor logs a warning.
    if (m_stopping->load()) {
      fw::Log::Debug("event upload to {} stopped at shutdown; {} events kept for the next run",
                     fw::PrintableUrl(m_options.uploadUrl), batch.size());
      return milliseconds(60000);
    }
    m_retryDelay = NextRetryDelay(m_retryDelay, m_options.firstRetrySeconds, m_options.maxRetrySeconds);
    fw::Log::Warning("event upload to {} failed ({}); {} events kept, next try in {:.0f} s",
                     fw::PrintableUrl(m_options.uploadUrl), fw::PrintableText(error), batch.size(), m_retryDelay);
    return milliseconds(static_cast<int64_t>(m_retryDelay * 1000));
  }
  // One success clears the delay, so the next failure starts again from the first retry time.
  m_retryDelay = 0;
  std::vector<int64_t> ids;
  for (const auto& r : batch) ids.push_back(r.id);
  MarkRowsUploaded(m_db, "UPDATE events SET uploaded = 1 WHERE id = ?1", ids, "event log");
  return milliseconds(0);
}

fw::Result<std::vector<EventRecord>> DesktopAnalyticsService::ReadRecent(const std::string& databasePath, int count) {
  auto opened = OpenLogReadOnly(databasePath, "no event log yet");
  if (!opened) return fw::MakeError(opened.error());
  sqlite3* db = opened.value();
  std::vector<EventRecord> out;
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT id, time_ms, launch, name, params, uploaded FROM (SELECT * FROM events ORDER BY id DESC LIMIT ?1) ORDER BY id";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    // The text is copied before the close, because it comes from the handle.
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
