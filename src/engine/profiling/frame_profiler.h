#pragma once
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
  double startupSeconds = -1;  ///< process start to the first presented frame
  double peakResidentMb = 0;   ///< getrusage ru_maxrss
};

/// Measures every frame's wall time (start to next start) and runs the frame watchdog. Add it
/// right after the window (AddPresentation does). Main thread only, except the watchdog.
class FrameProfiler final : public EngineSystem {
 public:
  /// watchdogSeconds <= 0: no watchdog thread.
  FrameProfiler(Engine& engine, double watchdogSeconds);
  ~FrameProfiler() override;
  const char* name() const override { return "FrameProfiler"; }

  void BeginFrame() override;
  void EndFrame() override;

  const std::vector<double>& frameSeconds() const { return m_frames; }
  void Reset() { m_frames.clear(); }
  FrameTimeReport Report() const;
  /// The report as printed by --profile-time.
  std::string FormatReport() const;
  FrameWatchdog* watchdog() const { return m_watchdog.get(); }

  static double PeakResidentMegabytes();

 private:
  Engine& m_engine;
  std::unique_ptr<FrameWatchdog> m_watchdog;
  std::vector<double> m_frames;
  double m_lastStart = -1;
};

}  // namespace fw
