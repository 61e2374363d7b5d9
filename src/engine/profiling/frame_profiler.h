#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"

namespace fw {

class Engine;
class FrameWatchdog;

/// Frame-time distribution of a run.
struct FrameTimeReport {
  size_t frames = 0;
  double medianMs = 0, p95Ms = 0, p99Ms = 0, maxMs = 0;
  size_t framesOver50Ms = 0;
  /// The worst frame that started after the run's first second (start-up costs excluded), and
  /// when it started (seconds after the first frame's start; -1: no such frame).
  double worstAfterFirstSecondMs = 0, worstAfterFirstSecondAt = -1;
  /// Frames over 100 ms: how many, and the start times of the first few of them.
  size_t framesOver100Ms = 0;
  std::vector<double> over100MsAt;
  /// Work time: the part of each frame before it sleeps for the frame-rate cap (all of an
  /// unpaced frame). Its worst is taken after the first second, as above.
  double workMedianMs = 0, workP95Ms = 0, workP99Ms = 0, workMaxMs = 0, workWorstAfterFirstSecondMs = 0;
  /// The main thread's CPU time over the same stretch: what the work costs whatever else the
  /// machine runs (with a CPU rasteriser on its own thread, the drawing as well).
  double workCpuMedianMs = 0, workCpuP99Ms = 0;
  double startupSeconds = -1;  ///< process start to the first presented frame
  double peakResidentMb = 0;   ///< getrusage ru_maxrss
};

/// Measures every frame's wall time (start to next start) and runs the frame watchdog. Add it
/// right after the window (AddPresentation does). Main thread only, except the watchdog.
///
/// Frame times go into a fixed histogram of logarithmic bins (1 % wide) rather than a list, so
/// a run of any length costs the same memory; percentiles are exact to within a bin, the
/// maximum and the count over 50 ms are exact.
class FrameProfiler final : public EngineSystem {
 public:
  /// watchdogSeconds <= 0: no watchdog thread.
  FrameProfiler(Engine& engine, double watchdogSeconds);
  ~FrameProfiler() override;
  const char* name() const override { return "FrameProfiler"; }

  void BeginFrame() override;
  void EndFrame() override;

  /// One frame's wall time in seconds (BeginFrame adds them; tests and tools may too), and
  /// the part of it that was work (< 0: all of it). Frames are taken to follow each other: a
  /// frame starts where the ones before it add up to.
  void AddFrameTime(double seconds, double workSeconds = -1);
  /// The running frame's work is done: what follows is the frame-rate cap's sleep. The window
  /// calls it before it paces; a frame that never calls it counts as work to its end.
  void MarkWorkEnd();
  /// Start times kept of frames over 100 ms (the count goes on past them).
  static constexpr size_t kSlowFramesKept = 8;
  void Reset();
  /// Bytes the distribution holds: the same after one frame as after a day of them.
  size_t memoryBytes() const {
    return (m_frames.bins.capacity() + m_work.bins.capacity() + m_workCpu.bins.capacity()) * sizeof(uint64_t);
  }
  FrameTimeReport Report() const;
  /// The report as printed by --profile-time.
  std::string FormatReport() const;
  FrameWatchdog* watchdog() const { return m_watchdog.get(); }

  static double PeakResidentMegabytes();

 private:
  Engine& m_engine;
  std::unique_ptr<FrameWatchdog> m_watchdog;
  // Times in logarithmic bins; see the class comment.
  struct Distribution {
    Distribution();
    void Add(double seconds);
    void Clear();
    double Percentile(double p) const;
    std::vector<uint64_t> bins;
    size_t count = 0;
    double maxSeconds = 0;
  };
  Distribution m_frames, m_work;
  size_t m_over50Ms = 0;
  double m_lastStart = -1;
  double m_workOfRunning = -1;  // the running frame's work, once marked
  double m_cpuAtStart = 0;
  Distribution m_workCpu;
  double m_worstLateWork = 0;
  double m_elapsed = 0;  // sum of the frames so far: the next frame's start in the run
  double m_worstLateSeconds = 0, m_worstLateAt = -1;
  size_t m_over100Ms = 0;
  std::array<double, kSlowFramesKept> m_slowAt{};
};

}  // namespace fw
