#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

/// One background thread that runs posted jobs in order, as an outside service's SDK thread
/// would. Between jobs it may run an idle task (an upload) that says when it wants to run again.
class JobWorker {
 public:
  /// Returns how long to sleep before the next idle call.
  using IdleTask = std::function<std::chrono::milliseconds()>;

  explicit JobWorker(IdleTask idle = {});
  /// Finishes the queued jobs, then joins.
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  void Post(std::function<void()> job);
  /// Blocks until every job posted so far (and a running idle task) is done.
  void Flush();

 private:
  void Run();

  IdleTask m_idle;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_busy = false;
  bool m_stop = false;
  std::chrono::steady_clock::time_point m_nextIdle{};
  std::thread m_thread;
};
