/*
 * A background thread wakes about every 200 ms and logs the current frame if it has run past the
 * limit. The main thread passes the frame number and start time through atomics, so marking a
 * frame takes no lock; the mutex guards the stop flag.
 */
#include "engine/profiling/frame_watchdog.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/profiling/frame_phase.h"

namespace fw {
namespace {
double SteadyNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

FrameWatchdog::FrameWatchdog(double limitSeconds) : m_limit(limitSeconds) { m_thread = std::thread([this] { Run(); }); }

FrameWatchdog::~FrameWatchdog() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void FrameWatchdog::FrameStarted(uint64_t frame) {
  // Stored before the time, so a reader that sees the new start also sees the new number.
  m_frame.store(frame);
  m_frameStart.store(SteadyNow());
}

void FrameWatchdog::FrameEnded() { m_frameStart.store(0); }

void FrameWatchdog::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stop) {
    m_wake.wait_for(lock, std::chrono::milliseconds(200));
    if (m_stop) break;
    double start = m_frameStart.load();
    uint64_t frame = m_frame.load();
    // Each wake-up would otherwise report the same stuck frame again.
    if (start <= 0 || frame == m_reportedFrame) continue;
    double running = SteadyNow() - start;
    if (running < m_limit) continue;
    m_reportedFrame = frame;
    ++m_reports;
    Log::Warning("frame {} has been running for {:.1f} s; the main thread is in: {}", frame, running, FramePhase::Get());
  }
}

}  // namespace fw
