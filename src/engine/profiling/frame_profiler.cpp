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

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size()))) - 1;
  return sorted[std::min(i, sorted.size() - 1)];
}
}  // namespace

FrameProfiler::FrameProfiler(Engine& engine, double watchdogSeconds) : m_engine(engine) {
  if (watchdogSeconds > 0) m_watchdog = std::make_unique<FrameWatchdog>(watchdogSeconds);
}

FrameProfiler::~FrameProfiler() = default;

void FrameProfiler::BeginFrame() {
  double now = SteadyNow();
  if (m_lastStart > 0) m_frames.push_back(now - m_lastStart);
  m_lastStart = now;
  if (m_watchdog) m_watchdog->FrameStarted(m_engine.time().frameCount);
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
  std::vector<double> sorted = m_frames;
  std::sort(sorted.begin(), sorted.end());
  r.frames = sorted.size();
  r.medianMs = Percentile(sorted, 0.5) * 1000;
  r.p95Ms = Percentile(sorted, 0.95) * 1000;
  r.p99Ms = Percentile(sorted, 0.99) * 1000;
  r.maxMs = sorted.empty() ? 0 : sorted.back() * 1000;
  r.framesOver50Ms = static_cast<size_t>(std::count_if(sorted.begin(), sorted.end(), [](double s) { return s > 0.05; }));
  if (Renderer* renderer = Renderer::Find(m_engine)) r.startupSeconds = renderer->firstPresentSeconds();
  r.peakResidentMb = PeakResidentMegabytes();
  return r;
}

std::string FrameProfiler::FormatReport() const {
  FrameTimeReport r = Report();
  std::string drawing;
  if (Renderer* renderer = Renderer::Find(m_engine); renderer && renderer->totals().frames > 0) {
    const RenderTotals& t = renderer->totals();
    double n = static_cast<double>(t.frames);
    drawing = fmt::format("draw calls per frame: mean {:.0f}, max {} | triangles per frame: mean {:.0f}, max {}\n",
                          static_cast<double>(t.drawCalls) / n, t.maxDrawCalls, static_cast<double>(t.triangles) / n,
                          t.maxTriangles);
  }
  return drawing + fmt::format(
      "frame times over {} frames: median {:.2f} ms | p95 {:.2f} ms | p99 {:.2f} ms | max {:.2f} ms | over 50 ms: {}\n"
      "start-up to first presented frame: {} | peak resident memory: {:.1f} MB\n",
      r.frames, r.medianMs, r.p95Ms, r.p99Ms, r.maxMs, r.framesOver50Ms,
      r.startupSeconds >= 0 ? fmt::format("{:.3f} s", r.startupSeconds) : std::string("no frame presented"), r.peakResidentMb);
}

}  // namespace fw
