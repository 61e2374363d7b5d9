#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace fw {

/// A thread that notices a frame running for longer than a limit and logs it once, with the
/// FramePhase the main thread was in. The frame loop calls FrameStarted and FrameEnded.
class FrameWatchdog {
 public:
  explicit FrameWatchdog(double limitSeconds);
  ~FrameWatchdog();
  FrameWatchdog(const FrameWatchdog&) = delete;
  FrameWatchdog& operator=(const FrameWatchdog&) = delete;

  void FrameStarted(uint64_t frame);
  void FrameEnded();
  /// Stuck frames reported so far.
  int reports() const { return m_reports.load(); }

 private:
  void Run();
  double m_limit;
  std::atomic<double> m_frameStart{0};  // steady seconds; 0 when no frame runs
  std::atomic<uint64_t> m_frame{0};
  std::atomic<int> m_reports{0};
  uint64_t m_reportedFrame = UINT64_MAX;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace fw
