/*
 * Measures frame times and turns them into a report. BeginFrame times the gap between successive
 * frame starts and passes it to AddFrameTime, which updates a histogram and running counters, so
 * memory stays fixed however long the run. Percentile reads the histogram; Report combines it with
 * renderer and process figures, and FormatReport makes the text. An optional watchdog is told when
 * each frame starts and ends.
 */
#include "engine/profiling/frame_profiler.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/profiling/frame_phase.h"
#include "engine/profiling/frame_watchdog.h"
#include "engine/render/renderer.h"

namespace fw {
namespace {
double SteadyNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Bin 0 holds everything up to 10 us; bin i > 0 holds (10 us * 1.01^(i-1), 10 us * 1.01^i]. The
// last bin (about 90 s) takes anything longer.
constexpr double kFirstBinSeconds = 1e-5;
constexpr double kBinRatio = 1.01;
constexpr size_t kBins = 1600;

size_t BinOf(double seconds) {
  // Written as a negation so that NaN lands in bin 0 too. Beyond it the logarithm is positive:
  // 16.7 ms is 1670 times the first edge, ln(1670) / ln(1.01) is about 745.8, so it goes to bin
  // 746, whose upper edge is about 16.74 ms.
  if (!(seconds > kFirstBinSeconds)) return 0;
  double i = std::ceil(std::log(seconds / kFirstBinSeconds) / std::log(kBinRatio));
  return std::min(kBins - 1, static_cast<size_t>(i));
}

double BinUpperEdge(size_t bin) { return kFirstBinSeconds * std::pow(kBinRatio, static_cast<double>(bin)); }
}  // namespace

FrameProfiler::FrameProfiler(Engine& engine, double watchdogSeconds) : m_engine(engine), m_bins(kBins, 0) {
  if (watchdogSeconds > 0) m_watchdog = std::make_unique<FrameWatchdog>(watchdogSeconds);
}

FrameProfiler::~FrameProfiler() = default;

void FrameProfiler::BeginFrame() {
  double now = SteadyNow();
  // Start to start, so pacing sleep and work between frames are included. The first call has no
  // earlier start and only records one.
  if (m_lastStart > 0) AddFrameTime(now - m_lastStart);
  m_lastStart = now;
  if (m_watchdog) m_watchdog->FrameStarted(m_engine.time().frameCount);
}

void FrameProfiler::AddFrameTime(double seconds) {
  ++m_bins[BinOf(seconds)];
  ++m_count;
  if (seconds > 0.05) ++m_over50Ms;
  m_maxSeconds = std::max(m_maxSeconds, seconds);
  // Time here is the sum of the frame times added so far, taken before this frame, so it marks the
  // frame's start.
  double startedAt = m_elapsed;
  m_elapsed += seconds;
  // The start decides: a 200 ms frame starting at 0.9 s is not late, though it ends at 1.1 s.
  // Among equally slow frames the earliest is kept.
  if (startedAt >= 1.0 && seconds > m_worstLateSeconds) {
    m_worstLateSeconds = seconds;
    m_worstLateAt = startedAt;
  }
  if (seconds > 0.1) {
    // Only the first kSlowFramesKept start times are stored, while the count goes on rising.
    if (m_over100Ms < kSlowFramesKept) m_slowAt[m_over100Ms] = startedAt;
    ++m_over100Ms;
  }
}

void FrameProfiler::Reset() {
  std::fill(m_bins.begin(), m_bins.end(), 0);
  m_count = 0;
  m_over50Ms = 0;
  m_maxSeconds = 0;
  m_elapsed = 0;
  m_worstLateSeconds = 0;
  // -1 means no late frame yet; FormatReport prints "none" for it.
  m_worstLateAt = -1;
  // The stored times in m_slowAt can stay, since Report copies no more of them than this count.
  m_over100Ms = 0;
}

double FrameProfiler::Percentile(double p) const {
  if (m_count == 0) return 0;
  // The same rank as in a sorted list: the ceil(p * n)-th smallest.
  auto rank = static_cast<uint64_t>(std::max(1.0, std::ceil(p * static_cast<double>(m_count))));
  uint64_t seen = 0;
  for (size_t i = 0; i < m_bins.size(); ++i) {
    seen += m_bins[i];
    // A bin's upper edge may lie above every time in it; the cap keeps a percentile from exceeding
    // the reported maximum.
    if (seen >= rank) return std::min(BinUpperEdge(i), m_maxSeconds);
  }
  return m_maxSeconds;
}

void FrameProfiler::EndFrame() {
  if (m_watchdog) m_watchdog->FrameEnded();
  FramePhase::Set("between frames");
}

double FrameProfiler::PeakResidentMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

FrameTimeReport FrameProfiler::Report() const {
  FrameTimeReport r;
  r.frames = m_count;
  r.medianMs = Percentile(0.5) * 1000;
  r.p95Ms = Percentile(0.95) * 1000;
  r.p99Ms = Percentile(0.99) * 1000;
  r.maxMs = m_maxSeconds * 1000;
  r.framesOver50Ms = m_over50Ms;
  r.worstAfterFirstSecondMs = m_worstLateSeconds * 1000;
  r.worstAfterFirstSecondAt = m_worstLateAt;
  r.framesOver100Ms = m_over100Ms;
  // The count can exceed the array's size, so the copy stops at whichever is smaller.
  r.over100MsAt.assign(m_slowAt.begin(), m_slowAt.begin() + static_cast<std::ptrdiff_t>(std::min(m_over100Ms, kSlowFramesKept)));
  if (Renderer* renderer = Renderer::Find(m_engine)) r.startupSeconds = renderer->firstPresentSeconds();
  r.peakResidentMb = PeakResidentMegabytes();
  return r;
}

std::string FrameProfiler::FormatReport() const {
  FrameTimeReport r = Report();
  std::string drawing;
  // The drawing line is left out when nothing was rendered, which also keeps the means from
  // dividing by zero.
  if (Renderer* renderer = Renderer::Find(m_engine); renderer && renderer->totals().frames > 0) {
    const RenderTotals& t = renderer->totals();
    double n = static_cast<double>(t.frames);
    drawing = fmt::format("draw calls per frame: mean {:.0f}, max {} | triangles per frame: mean {:.0f}, max {}\n",
                          static_cast<double>(t.drawCalls) / n, t.maxDrawCalls, static_cast<double>(t.triangles) / n,
                          t.maxTriangles);
  }
  std::string late = r.worstAfterFirstSecondAt >= 0
                         ? fmt::format("{:.2f} ms at {:.2f} s", r.worstAfterFirstSecondMs, r.worstAfterFirstSecondAt)
                         : std::string("none");
  std::string slow;
  // Builds text such as " at 3.20 s, 7.05 s"; the dots added below show that more slow frames were
  // counted than stored.
  for (double at : r.over100MsAt) slow += fmt::format("{}{:.2f} s", slow.empty() ? " at " : ", ", at);
  if (r.framesOver100Ms > r.over100MsAt.size()) slow += ", ...";
  return drawing + fmt::format(
      "frame times over {} frames: median {:.2f} ms | p95 {:.2f} ms | p99 {:.2f} ms | max {:.2f} ms | over 50 ms: {}\n"
      "worst frame after the first second: {} | over 100 ms: {}{}\n"
      "start-up to first presented frame: {} | peak resident memory: {:.1f} MB\n",
      r.frames, r.medianMs, r.p95Ms, r.p99Ms, r.maxMs, r.framesOver50Ms, late, r.framesOver100Ms, slow,
      r.startupSeconds >= 0 ? fmt::format("{:.3f} s", r.startupSeconds) : std::string("no frame presented"), r.peakResidentMb);
}

}  // namespace fw
