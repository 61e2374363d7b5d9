#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "engine/core/result.h"
#include "game/platform/analytics_service.h"
#include "game/platform/job_worker.h"
#include "game/platform/record_upload.h"

struct sqlite3;

/// One row of the local event log.
struct EventRecord {
  int64_t id = 0;
  int64_t timeMs = 0;  ///< milliseconds since the epoch
  int64_t launch = 0;
  std::string name;
  std::string parameters;  ///< JSON object text
  bool uploaded = false;
};

/// The desktop analytics service: every event is appended, with its time, the launch number and
/// its parameters, to a durable SQLite log in the state folder. When an upload address is set,
/// events go out in batches with retry and back-off and stay in the log, marked, once sent.
/// All work (and every completion handler) runs on the service's own worker thread.
class DesktopAnalyticsService final : public AnalyticsService {
 public:
  using Uploader = RecordUploader;

  struct Options {
    std::string databasePath;  ///< e.g. <state dir>/events.db
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    std::string uploadUrl;     ///< empty: no upload
    Uploader uploader;
    int batchSize = 50;
    double firstRetrySeconds = 2.0;
    double maxRetrySeconds = 300.0;
    /// Launches counted elsewhere before this one (the game's preference store): a log that
    /// starts anew, a first one or one whose damaged file was set aside, counts on from them.
    int64_t launchesBefore = 0;
    /// Set: the worker runs on the game clock (retry waits are game time).
    std::shared_ptr<JobPace> pace;
  };

  explicit DesktopAnalyticsService(Options options);
  ~DesktopAnalyticsService() override;

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  void LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) override;
  void GetAnalyticsInstanceId(std::function<void(bool ok, std::string id)> done) override;

  /// Blocks until everything queued so far has been written and answered.
  void Flush() override;
  /// For quitting: stops an upload in flight at once (its events stay in the log, unsent, for
  /// the next run), sends no more, and waits for the queued writes.
  void Shutdown();
  int64_t launch() const { return m_launch; }

  /// The last `count` events of a log, oldest first; an unreadable log gives an error.
  static fw::Result<std::vector<EventRecord>> ReadRecent(const std::string& databasePath, int count);

 private:
  bool OpenDatabase();
  /// Opens, checks and sets up the file; a SQLite result code.
  int TryOpen(std::string& error);
  /// Sends one batch; returns how long to wait before the next try.
  std::chrono::milliseconds TryUpload();

  Options m_options;
  sqlite3* m_db = nullptr;
  int64_t m_launch = 0;
  bool m_collectionEnabled = true;
  double m_retryDelay = 0;
  // Shared with the uploader's transfer, which looks at it while it waits for the server.
  std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
  // Last member: its thread must stop before anything it touches goes away.
  std::unique_ptr<JobWorker> m_worker;
};
