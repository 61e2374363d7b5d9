/*
 * Each JobWorker thread drains m_jobs in order and turns to its idle task only when that queue is
 * empty. With a pace, posts collect in m_held until JobPace::RunHeld moves them over and waits for
 * the thread to finish. The worker's mutex guards the queues and flags but is released while a job
 * runs, so jobs may post more.
 */
#include "game/platform/job_worker.h"

#include <algorithm>

void JobPace::Attach(JobWorker* worker) {
  std::lock_guard lock(m_mutex);
  m_workers.push_back(worker);
}

void JobPace::Detach(JobWorker* worker) {
  std::lock_guard lock(m_mutex);
  m_workers.erase(std::remove(m_workers.begin(), m_workers.end(), worker), m_workers.end());
}

void JobPace::RunHeld(double gameSeconds) {
  // Held for the whole round: a worker cannot go away while the main thread waits on it.
  std::lock_guard lock(m_mutex);
  // Workers take turns in the order they attached, so a job posted to an earlier worker by a later
  // one waits for the next round.
  for (JobWorker* w : m_workers) w->RunHeld(gameSeconds);
}

JobWorker::JobWorker(IdleTask idle, std::shared_ptr<JobPace> pace) : m_idle(std::move(idle)), m_pace(std::move(pace)) {
  m_thread = std::thread([this] { Run(); });
  if (m_pace) m_pace->Attach(this);
}

JobWorker::~JobWorker() {
  // Comes first, and outside the worker's own mutex: it waits out a round in progress, and RunHeld
  // takes the pace's mutex before the worker's.
  if (m_pace) m_pace->Detach(this);
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_idleDue = false;
    for (auto& job : m_held) m_jobs.push_back(std::move(job));
    m_held.clear();
  }
  m_wake.notify_all();
  m_thread.join();
}

void JobWorker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_pace && !m_released && !m_stop) {
      m_held.push_back(std::move(job));
      return;
    }
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_all();
}

void JobWorker::Flush() {
  std::unique_lock lock(m_mutex);
  for (auto& job : m_held) m_jobs.push_back(std::move(job));
  m_held.clear();
  m_wake.notify_all();
  m_wake.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void JobWorker::RunHeld(double gameSeconds) {
  std::unique_lock lock(m_mutex);
  m_paceNow = gameSeconds;
  for (auto& job : m_held) m_jobs.push_back(std::move(job));
  m_held.clear();
  // The first round at time 0 or later is due. If the task then returns 500 ms at game time 12.0,
  // it is next due at 12.5.
  if (m_idle && gameSeconds >= m_nextIdleGame) m_idleDue = true;
  if (m_jobs.empty() && !m_idleDue) return;
  // What these jobs post in turn belongs to this round too.
  m_released = true;
  m_wake.notify_all();
  m_wake.wait(lock, [this] { return m_jobs.empty() && !m_busy && !m_idleDue; });
  m_released = false;
}

void JobWorker::Run() {
  std::unique_lock lock(m_mutex);
  while (true) {
    if (m_jobs.empty()) {
      // Checked only once the queue is empty, so jobs queued before the stop still run.
      if (m_stop) return;
      bool idleNow = m_pace ? m_idleDue : m_idle && std::chrono::steady_clock::now() >= m_nextIdle;
      if (idleNow) {
        m_busy = true;
        lock.unlock();
        auto wait = m_idle();
        lock.lock();
        if (m_pace) m_nextIdleGame = m_paceNow + std::chrono::duration<double>(wait).count();
        else m_nextIdle = std::chrono::steady_clock::now() + wait;
        m_idleDue = false;
        m_busy = false;
        m_wake.notify_all();
        continue;
      }
      if (m_idle && !m_pace)
        m_wake.wait_until(lock, m_nextIdle);
      else
        m_wake.wait(lock);
      continue;
    }
    auto job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // The job has already left the queue, so only this flag tells Flush and RunHeld that work is
    // unfinished.
    m_busy = true;
    lock.unlock();
    job();
    lock.lock();
    m_busy = false;
    m_wake.notify_all();
  }
}
