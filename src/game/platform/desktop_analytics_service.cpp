#include "game/platform/desktop_analytics_service.h"

#include <chrono>
#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/net/web_request.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ParamsJson(const std::vector<AnalyticsParameter>& parameters) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& p : parameters) std::visit([&](const auto& v) { j[p.name] = v; }, p.value);
  return j.dump();
}

bool Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    fw::Log::Error("event log: {}", err ? err : "unknown error");
    sqlite3_free(err);
    return false;
  }
  return true;
}

std::string MetaGet(sqlite3* db, const char* key) {
  sqlite3_stmt* st = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  return value;
}

void MetaSet(sqlite3* db, const char* key, const std::string& value) {
  sqlite3_stmt* st = nullptr;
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
  EventRecord r;
  r.id = sqlite3_column_int64(st, 0);
  r.timeMs = sqlite3_column_int64(st, 1);
  r.launch = sqlite3_column_int64(st, 2);
  r.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
  r.parameters = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
  r.uploaded = sqlite3_column_int(st, 5) != 0;
  return r;
}

}  // namespace

DesktopAnalyticsService::DesktopAnalyticsService(Options options) : m_options(std::move(options)) {
  if (!m_options.uploader) {
    m_options.uploader = [](const std::string& url, const std::string& body, std::string& error) {
      fw::WebRequestOptions o;
      o.timeoutSeconds = 20;
      fw::WebResponse r = fw::WebRequest::Perform("POST", url, body, "application/json", o);
      if (r.failure != fw::WebFailure::None) error = r.error;
      return r.failure == fw::WebFailure::None;
    };
  }
  bool uploads = !m_options.uploadUrl.empty();
  m_worker = std::make_unique<JobWorker>(uploads ? JobWorker::IdleTask([this] { return TryUpload(); }) : JobWorker::IdleTask());
  m_worker->Post([this] {
    if (!OpenDatabase()) return;
    std::string launch = MetaGet(m_db, "launch");
    m_launch = (launch.empty() ? 0 : std::stoll(launch)) + 1;
    MetaSet(m_db, "launch", std::to_string(m_launch));
  });
}

DesktopAnalyticsService::~DesktopAnalyticsService() {
  m_worker.reset();
  if (m_db) sqlite3_close(m_db);
}

bool DesktopAnalyticsService::OpenDatabase() {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_options.databasePath).parent_path(), ec);
  if (sqlite3_open(m_options.databasePath.c_str(), &m_db) != SQLITE_OK) {
    fw::Log::Error("event log {} cannot be opened: {}; events of this run are not kept", m_options.databasePath,
                   m_db ? sqlite3_errmsg(m_db) : "out of memory");
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    return false;
  }
  sqlite3_busy_timeout(m_db, 2000);
  if (!Exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                  "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                  "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,"
                  " launch INTEGER NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, uploaded INTEGER NOT NULL DEFAULT 0);")) {
    fw::Log::Error("event log {} is damaged; events of this run are not kept", m_options.databasePath);
    sqlite3_close(m_db);
    m_db = nullptr;
    return false;
  }
  return true;
}

void DesktopAnalyticsService::Flush() { m_worker->Flush(); }

void DesktopAnalyticsService::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  m_worker->Post([this, done] { done(m_options.dependencyStatus); });
}

void DesktopAnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
  m_worker->Post([this, enabled] { m_collectionEnabled = enabled; });
}

void DesktopAnalyticsService::LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) {
  m_worker->Post([this, name = std::string(name), params = ParamsJson(parameters), at = NowMs()] {
    if (!m_db || !m_collectionEnabled) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO events (time_ms, launch, name, params) VALUES (?1, ?2, ?3, ?4)", -1, &st,
                           nullptr) != SQLITE_OK) {
      fw::Log::Error("event log: cannot record {}: {}", name, sqlite3_errmsg(m_db));
      return;
    }
    sqlite3_bind_int64(st, 1, at);
    sqlite3_bind_int64(st, 2, m_launch);
    sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, params.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) fw::Log::Error("event log: cannot record {}: {}", name, sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
  });
}

void DesktopAnalyticsService::GetAnalyticsInstanceId(std::function<void(bool, std::string)> done) {
  m_worker->Post([this, done] {
    if (!m_db) {
      done(false, {});
      return;
    }
    std::string id = MetaGet(m_db, "instance_id");
    if (id.empty()) {
      std::random_device rd;
      std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd());
      id = fmt::format("{:016x}{:016x}", rng(), rng());
      MetaSet(m_db, "instance_id", id);
    }
    done(true, id);
  });
}

std::chrono::milliseconds DesktopAnalyticsService::TryUpload() {
  using std::chrono::milliseconds;
  if (!m_db) return milliseconds(200);  // not open yet (or unusable): look again shortly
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
    nlohmann::json params = nlohmann::json::parse(r.parameters, nullptr, false);
    body.push_back({{"name", r.name}, {"time_ms", r.timeMs}, {"launch", r.launch},
                    {"params", params.is_discarded() ? nlohmann::json::object() : params}});
  }
  std::string error;
  if (!m_options.uploader(m_options.uploadUrl, nlohmann::json{{"events", body}}.dump(), error)) {
    m_retryDelay = m_retryDelay <= 0 ? m_options.firstRetrySeconds : std::min(m_retryDelay * 2, m_options.maxRetrySeconds);
    fw::Log::Warning("event upload to {} failed ({}); {} events kept, next try in {:.0f} s", m_options.uploadUrl, error,
                     batch.size(), m_retryDelay);
    return milliseconds(static_cast<int64_t>(m_retryDelay * 1000));
  }
  m_retryDelay = 0;
  Exec(m_db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(m_db, "UPDATE events SET uploaded = 1 WHERE id = ?1", -1, &st, nullptr) == SQLITE_OK) {
    for (const auto& r : batch) {
      sqlite3_bind_int64(st, 1, r.id);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  Exec(m_db, "COMMIT");
  return milliseconds(0);
}

fw::Result<std::vector<EventRecord>> DesktopAnalyticsService::ReadRecent(const std::string& databasePath, int count) {
  if (!std::filesystem::exists(databasePath)) return fw::MakeError(databasePath + ": no event log yet");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string err = db ? sqlite3_errmsg(db) : "out of memory";
    if (db) sqlite3_close(db);
    return fw::MakeError(databasePath + ": " + err);
  }
  std::vector<EventRecord> out;
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT id, time_ms, launch, name, params, uploaded FROM (SELECT * FROM events ORDER BY id DESC LIMIT ?1) ORDER BY id";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::string err = sqlite3_errmsg(db);
    sqlite3_close(db);
    return fw::MakeError(databasePath + ": " + err);
  }
  sqlite3_bind_int(st, 1, count);
  while (sqlite3_step(st) == SQLITE_ROW) out.push_back(ReadRow(st));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}
