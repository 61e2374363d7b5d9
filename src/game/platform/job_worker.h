#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class JobWorker;

/// Puts worker threads on the game clock. A worker made with a pace holds what is posted to it
/// and runs it only in RunHeld(), while the calling (main) thread waits: whatever a service's
/// thread answers then reaches the game on the same frame in every run, however loaded the
/// machine is. Headless runs pace their services this way; in a window the workers run free.
class JobPace {
 public:
  /// Runs every paced worker's held jobs, and its idle task when due by gameSeconds; returns
  /// once all of them are done. Main thread, once a frame.
  void RunHeld(double gameSeconds);

 private:
  friend class JobWorker;
  void Attach(JobWorker* worker);
  void Detach(JobWorker* worker);

  std::mutex m_mutex;
  std::vector<JobWorker*> m_workers;
};

/// One background thread that runs posted jobs in order, as an outside service's SDK thread
/// would. Between jobs it may run an idle task (an upload) that says when it wants to run again.
class JobWorker {
 public:
  /// Returns how long to sleep before the next idle call (game time on a paced worker).
  using IdleTask = std::function<std::chrono::milliseconds()>;

  explicit JobWorker(IdleTask idle = {}, std::shared_ptr<JobPace> pace = {});
  /// Finishes the queued jobs (held ones too), then joins.
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  void Post(std::function<void()> job);
  /// Blocks until every job posted so far (and a running idle task) is done; releases held jobs.
  void Flush();

 private:
  friend class JobPace;
  void Run();
  void RunHeld(double gameSeconds);

  IdleTask m_idle;
  std::shared_ptr<JobPace> m_pace;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  std::deque<std::function<void()>> m_held;  // paced: posted since the last RunHeld
  bool m_released = false;                   // paced: inside RunHeld, posts run at once
  bool m_idleDue = false;                    // paced: RunHeld asked for the idle task
  double m_paceNow = 0;                      // paced: the game time RunHeld was given
  double m_nextIdleGame = 0;
  bool m_busy = false;
  bool m_stop = false;
  std::chrono::steady_clock::time_point m_nextIdle{};
  std::thread m_thread;
};
