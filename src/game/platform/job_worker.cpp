/*
 * Runs queued jobs one at a time on its own thread, with the lock released during each call so
 * that jobs can post more. The worker and Flush wait on one condition variable, hence notify_all
 * everywhere.
 */
#include "game/platform/job_worker.h"

JobWorker::JobWorker(IdleTask idle) : m_idle(std::move(idle)) {
  m_thread = std::thread([this] { Run(); });
}

JobWorker::~JobWorker() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void JobWorker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_all();
}

void JobWorker::Flush() {
  std::unique_lock lock(m_mutex);
  m_wake.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void JobWorker::Run() {
  std::unique_lock lock(m_mutex);
  while (true) {
    if (m_jobs.empty()) {
      // Checked only with an empty queue, so jobs posted before destruction still run.
      if (m_stop) return;
      if (m_idle && std::chrono::steady_clock::now() >= m_nextIdle) {
        // Marks the idle task as work, so Flush waits for it too.
        m_busy = true;
        lock.unlock();
        auto wait = m_idle();
        lock.lock();
        m_nextIdle = std::chrono::steady_clock::now() + wait;
        m_busy = false;
        m_wake.notify_all();
        continue;
      }
      if (m_idle)
        m_wake.wait_until(lock, m_nextIdle);
      else
        m_wake.wait(lock);
      continue;
    }
    auto job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_busy = true;
    lock.unlock();
    job();
    lock.lock();
    m_busy = false;
    m_wake.notify_all();
  }
}
