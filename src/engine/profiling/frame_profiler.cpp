/*
 * Times each frame from one BeginFrame to the next and gathers the results in histograms that the
 * reports read. A frame's wall time is therefore known only when its successor begins, and the
 * last frame begun stays out of the frame and work distributions. Within a frame, the first
 * MarkWorkEnd fixes the work and CPU time, with EndFrame as the fallback. The optional watchdog is
 * told of the same start and end.
 */
#include "engine/profiling/frame_profiler.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/profiling/frame_phase.h"
#include "engine/profiling/frame_watchdog.h"
#include "engine/render/renderer.h"

namespace fw {
namespace {
// The steady clock doesn't jump when the system time is set, so differences can't turn negative.
double SteadyNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Counts only the calling thread's CPU time, so both readings of a pair must come from the same
// thread.
double ThreadCpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Bin 0 holds everything up to 10 us; bin i > 0 holds (10 us * 1.01^(i-1), 10 us * 1.01^i]. The
// last bin (about 90 s) takes anything longer.
constexpr double kFirstBinSeconds = 1e-5;
constexpr double kBinRatio = 1.01;
constexpr size_t kBins = 1600;

// Rounding up puts a time in the bin whose upper edge is at or just above it: 16.7 ms gives
// log(1670) / log(1.01) = 745.8, so bin 746, which ends near 16.74 ms. The negated test also sends
// zero, negative and NaN times to bin 0.
size_t BinOf(double seconds) {
  if (!(seconds > kFirstBinSeconds)) return 0;
  double i = std::ceil(std::log(seconds / kFirstBinSeconds) / std::log(kBinRatio));
  return std::min(kBins - 1, static_cast<size_t>(i));
}

double BinUpperEdge(size_t bin) { return kFirstBinSeconds * std::pow(kBinRatio, static_cast<double>(bin)); }
}  // namespace

FrameProfiler::Distribution::Distribution() : bins(kBins, 0) {}

void FrameProfiler::Distribution::Add(double seconds) {
  ++bins[BinOf(seconds)];
  ++count;
  maxSeconds = std::max(maxSeconds, seconds);
}

// Zeroes the bins without shrinking the vector, which BinOf's indices rely on having kBins
// entries.
void FrameProfiler::Distribution::Clear() {
  std::fill(bins.begin(), bins.end(), 0);
  count = 0;
  maxSeconds = 0;
}

// Walks the bins until the running count reaches the rank. With 5 frames and p = 0.5 the rank is
// ceil(2.5) = 3, the middle one. The floor of 1 keeps p = 0 from stopping at an empty first bin.
// An empty distribution gives 0.
double FrameProfiler::Distribution::Percentile(double p) const {
  if (count == 0) return 0;
  // The same rank as in a sorted list: the ceil(p * n)-th smallest.
  auto rank = static_cast<uint64_t>(std::max(1.0, std::ceil(p * static_cast<double>(count))));
  uint64_t seen = 0;
  for (size_t i = 0; i < bins.size(); ++i) {
    seen += bins[i];
    // A bin's upper edge can lie above every time in it, so the exact maximum caps it: if all
    // frames took 16.7 ms, the result is 16.7 and not 16.74.
    if (seen >= rank) return std::min(BinUpperEdge(i), maxSeconds);
  }
  return maxSeconds;
}

FrameProfiler::FrameProfiler(Engine& engine, double watchdogSeconds) : m_engine(engine) {
  if (watchdogSeconds > 0) m_watchdog = std::make_unique<FrameWatchdog>(watchdogSeconds);
}

// Defined here, where FrameWatchdog is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
FrameProfiler::~FrameProfiler() = default;

// One clock reading both ends the previous frame and starts this one, so no time falls between
// them. The previous frame must be added before its start and work are overwritten. On the first
// call m_lastStart is still negative and nothing is added.
void FrameProfiler::BeginFrame() {
  double now = SteadyNow();
  if (m_lastStart > 0) AddFrameTime(now - m_lastStart, m_workOfRunning);
  m_lastStart = now;
  m_workOfRunning = -1;
  m_cpuAtStart = ThreadCpuNow();
  if (m_watchdog) m_watchdog->FrameStarted(m_engine.time().frameCount);
}

// Only the first call in a frame counts, so EndFrame's call doesn't add the sleep to a frame the
// window already marked. The CPU time enters its distribution at once, while the wall work waits
// in m_workOfRunning for the next BeginFrame.
void FrameProfiler::MarkWorkEnd() {
  if (m_lastStart > 0 && m_workOfRunning < 0) {
    m_workOfRunning = SteadyNow() - m_lastStart;
    m_workCpu.Add(ThreadCpuNow() - m_cpuAtStart);
  }
}

void FrameProfiler::AddFrameTime(double seconds, double workSeconds) {
  double work = workSeconds < 0 ? seconds : std::min(workSeconds, seconds);
  m_frames.Add(seconds);
  m_work.Add(work);
  if (seconds > 0.05) ++m_over50Ms;
  // The start is taken before this frame's time is added, and it decides what counts as late. A 60
  // ms frame starting at 0.99 s counts as over 50 ms but not as a late worst; the next one,
  // starting at 1.05 s, can be.
  double startedAt = m_elapsed;
  m_elapsed += seconds;
  if (startedAt >= 1.0 && seconds > m_worstLateSeconds) {
    m_worstLateSeconds = seconds;
    m_worstLateAt = startedAt;
  }
  // Tracked apart from the worst frame time, as the frame with the most work need not be the
  // longest one.
  if (startedAt >= 1.0) m_worstLateWork = std::max(m_worstLateWork, work);
  if (seconds > 0.1) {
    if (m_over100Ms < kSlowFramesKept) m_slowAt[m_over100Ms] = startedAt;
    ++m_over100Ms;
  }
}

// Leaves m_lastStart alone, so a frame running during the call is still added in full at the next
// BeginFrame, as the first of the new count. Old entries in m_slowAt may stay, because Report
// reads only as many as m_over100Ms allows.
void FrameProfiler::Reset() {
  m_frames.Clear();
  m_work.Clear();
  m_workCpu.Clear();
  m_over50Ms = 0;
  m_elapsed = 0;
  m_worstLateWork = 0;
  m_worstLateSeconds = 0;
  m_worstLateAt = -1;
  m_over100Ms = 0;
}

void FrameProfiler::EndFrame() {
  MarkWorkEnd();  // an unpaced frame: work to its end
  if (m_watchdog) m_watchdog->FrameEnded();
  FramePhase::Set("between frames");
}

// This is the process's high-water mark: it doesn't fall when memory is freed, nor with Reset.
double FrameProfiler::PeakResidentMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

FrameTimeReport FrameProfiler::Report() const {
  FrameTimeReport r;
  r.frames = m_frames.count;
  r.medianMs = m_frames.Percentile(0.5) * 1000;
  r.p95Ms = m_frames.Percentile(0.95) * 1000;
  r.p99Ms = m_frames.Percentile(0.99) * 1000;
  r.maxMs = m_frames.maxSeconds * 1000;
  r.workMedianMs = m_work.Percentile(0.5) * 1000;
  r.workP95Ms = m_work.Percentile(0.95) * 1000;
  r.workP99Ms = m_work.Percentile(0.99) * 1000;
  r.workMaxMs = m_work.maxSeconds * 1000;
  r.workWorstAfterFirstSecondMs = m_worstLateWork * 1000;
  r.workCpuMedianMs = m_workCpu.Percentile(0.5) * 1000;
  r.workCpuP99Ms = m_workCpu.Percentile(0.99) * 1000;
  r.framesOver50Ms = m_over50Ms;
  r.worstAfterFirstSecondMs = m_worstLateSeconds * 1000;
  r.worstAfterFirstSecondAt = m_worstLateAt;
  r.framesOver100Ms = m_over100Ms;
  // Copies only the filled slots: after 11 slow frames the count says 11 and the list holds the
  // first 8 start times.
  r.over100MsAt.assign(m_slowAt.begin(), m_slowAt.begin() + static_cast<std::ptrdiff_t>(std::min(m_over100Ms, kSlowFramesKept)));
  // Without a renderer, startupSeconds keeps its default of -1, which FormatReport prints as "no
  // frame presented".
  if (Renderer* renderer = Renderer::Find(m_engine)) r.startupSeconds = renderer->firstPresentSeconds();
  r.peakResidentMb = PeakResidentMegabytes();
  return r;
}

std::string FrameProfiler::FormatReport() const {
  FrameTimeReport r = Report();
  std::string drawing;
  // The means below divide by the frame count, so the drawing lines are left out until the
  // renderer has counted a frame.
  if (Renderer* renderer = Renderer::Find(m_engine); renderer && renderer->totals().frames > 0) {
    const RenderTotals& t = renderer->totals();
    double n = static_cast<double>(t.frames);
    drawing = fmt::format("draw calls per frame: mean {:.0f}, max {} | triangles per frame: mean {:.0f}, max {}\n",
                          static_cast<double>(t.drawCalls) / n, t.maxDrawCalls, static_cast<double>(t.triangles) / n,
                          t.maxTriangles);
    const QualityState& q = renderer->quality();
    TextureMemory tex = renderer->textureMemory();
    drawing += fmt::format(
        "quality at the end: level {} ({}) | shadows {} | MSAA {} | texture mip limit {} | target frame rate {} | "
        "texture memory: {:.1f} KB scene (mipmapped), {:.1f} KB UI, {} textures\n",
        q.level, q.current.name, q.current.shadows == ShadowQuality::Disable ? "off" : "on", q.current.antiAliasing,
        q.current.globalTextureMipmapLimit, q.targetFrameRate, static_cast<double>(tex.mipmappedBytes) / 1024.0,
        static_cast<double>(tex.otherBytes) / 1024.0, tex.textures);
  }
  std::string late = r.worstAfterFirstSecondAt >= 0
                         ? fmt::format("{:.2f} ms at {:.2f} s", r.worstAfterFirstSecondMs, r.worstAfterFirstSecondAt)
                         : std::string("none");
  // Builds " at 1.20 s, 3.40 s", ending in ", ..." when more slow frames were counted than start
  // times kept. With none it stays empty and only the count is printed.
  std::string slow;
  for (double at : r.over100MsAt) slow += fmt::format("{}{:.2f} s", slow.empty() ? " at " : ", ", at);
  if (r.framesOver100Ms > r.over100MsAt.size()) slow += ", ...";
  return drawing + fmt::format(
      "frame times over {} frames: median {:.2f} ms | p95 {:.2f} ms | p99 {:.2f} ms | max {:.2f} ms | over 50 ms: {}\n"
      "worst frame after the first second: {} | over 100 ms: {}{}\n"
      "work times (before the frame-rate cap's sleep): median {:.2f} ms | p95 {:.2f} ms | p99 {:.2f} ms | max {:.2f} ms | "
      "worst after the first second {:.2f} ms | main thread's CPU: median {:.2f} ms, p99 {:.2f} ms\n"
      "start-up to first presented frame: {} | peak resident memory: {:.1f} MB\n",
      r.frames, r.medianMs, r.p95Ms, r.p99Ms, r.maxMs, r.framesOver50Ms, late, r.framesOver100Ms, slow, r.workMedianMs,
      r.workP95Ms, r.workP99Ms, r.workMaxMs, r.workWorstAfterFirstSecondMs, r.workCpuMedianMs, r.workCpuP99Ms,
      r.startupSeconds >= 0 ? fmt::format("{:.3f} s", r.startupSeconds) : std::string("no frame presented"), r.peakResidentMb);
}

}  // namespace fw
