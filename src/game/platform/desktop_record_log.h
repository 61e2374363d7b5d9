#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "game/platform/job_worker.h"
#include "game/platform/record_upload.h"

struct sqlite3;

/// One row of a record log.
struct LoggedRecord {
  int64_t id = 0;
  int64_t timeMs = 0;
  std::string kind;
  std::string body;  ///< JSON text
  bool uploaded = false;
};

/// A durable local log of JSON records (SQLite, WAL) written on its own worker thread, with
/// batched upload, retry and back-off when an address is set. The revenue reporters and the ad
/// decision inspector keep their records in one each.
class DesktopRecordLog {
 public:
  using Uploader = RecordUploader;
  struct Options {
    std::string databasePath;
    std::string uploadUrl;  ///< empty: no upload
    Uploader uploader;
    int batchSize = 50;
    double firstRetrySeconds = 2.0;
    double maxRetrySeconds = 300.0;
    std::string label = "record log";  ///< names the log in warnings
    /// Set: the worker runs on the game clock (retry waits are game time).
    std::shared_ptr<JobPace> pace;
  };
  explicit DesktopRecordLog(Options options);
  ~DesktopRecordLog();
  DesktopRecordLog(const DesktopRecordLog&) = delete;
  DesktopRecordLog& operator=(const DesktopRecordLog&) = delete;

  /// Appends a record (any thread); it is written on the worker.
  void Append(std::string kind, std::string jsonBody);
  /// Puts a newer form of a record in place of the last one of that kind whose `keyFields`
  /// (top-level fields, letters and underscores) hold the same values; appends it when there
  /// is none. The record goes out again with the next upload.
  void Replace(std::string kind, std::string jsonBody, std::vector<std::string> keyFields);
  void Flush();
  /// The last `count` records, oldest first.
  static fw::Result<std::vector<LoggedRecord>> ReadRecent(const std::string& databasePath, int count);

 private:
  bool Open();
  std::chrono::milliseconds TryUpload();

  Options m_options;
  sqlite3* m_db = nullptr;
  double m_retryDelay = 0;
  std::unique_ptr<JobWorker> m_worker;  // last: stops first
};
