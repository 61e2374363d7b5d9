#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/profiling/frame_phase.h"
#include "engine/profiling/frame_profiler.h"
#include "engine/profiling/frame_watchdog.h"
#include "engine/render/presentation.h"
#include "support/test_context.h"

namespace {

TEST(FrameProfiler, CountsFramesAndFormatsTheReport) {
  fw::testing::TestContext ctx;
  fw::PresentationSettings p;
  p.watchdogSeconds = 0;
  ASSERT_TRUE(fw::AddPresentation(ctx.engine(), p));
  ctx.Frames(50);
  fw::FrameProfiler* prof = fw::GetFrameProfiler(ctx.engine());
  ASSERT_TRUE(prof);
  fw::FrameTimeReport r = prof->Report();
  EXPECT_EQ(r.frames, 49u);  // intervals between frame starts
  EXPECT_LE(r.medianMs, r.p95Ms);
  EXPECT_LE(r.p99Ms, r.maxMs);
  EXPECT_GE(r.startupSeconds, 0.0);
  EXPECT_GT(r.peakResidentMb, 1.0);
  std::string text = prof->FormatReport();
  for (const char* part : {"median", "p95", "p99", "max", "over 50 ms", "start-up", "peak resident memory", "work times", "main thread's CPU"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST(FrameWatchdog, ReportsAStuckFrameOnceWithItsPhase) {
  fw::LogCapture log;
  fw::FrameWatchdog dog(0.2);
  dog.FrameStarted(42);
  fw::FramePhase::Set("test: stuck on purpose");
  // Wait for the report rather than for a fixed time: the check is what is logged, not when.
  for (int i = 0; i < 100 && dog.reports() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_EQ(dog.reports(), 1);
  EXPECT_TRUE(log.Contains("frame 42"));
  EXPECT_TRUE(log.Contains("test: stuck on purpose"));
  dog.FrameEnded();
  fw::FramePhase::Set("between frames");
}

}  // namespace

namespace {

// Frame times of 1, 2, ... 1000 ms: the percentiles of the histogram stay within its 1 % bins,
// the maximum and the count over 50 ms are exact, and the memory does not grow with the run.
TEST(FrameProfiler, DistributionIsAccurateAndBounded) {
  fw::testing::TestContext ctx;
  fw::FrameProfiler prof(ctx.engine(), 0);
  size_t before = prof.memoryBytes();
  for (int ms = 1000; ms >= 1; --ms) prof.AddFrameTime(ms / 1000.0);
  fw::FrameTimeReport r = prof.Report();
  EXPECT_EQ(r.frames, 1000u);
  struct Case {
    double got, want;
  } cases[] = {{r.medianMs, 500}, {r.p95Ms, 950}, {r.p99Ms, 990}};
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.want * 0.011);
  EXPECT_DOUBLE_EQ(r.maxMs, 1000.0);
  EXPECT_EQ(r.framesOver50Ms, 950u);
  for (int i = 0; i < 2'000'000; ++i) prof.AddFrameTime(0.016);
  EXPECT_EQ(prof.memoryBytes(), before);
  EXPECT_NEAR(prof.Report().medianMs, 16.0, 16.0 * 0.011);
  prof.Reset();
  EXPECT_EQ(prof.Report().frames, 0u);
  EXPECT_EQ(prof.Report().maxMs, 0.0);
}

}  // namespace

namespace {

// Start-up stalls in the first second do not count as the worst late frame; every frame over
// 100 ms is counted and the first few are placed in the run, without the record growing.
TEST(FrameProfiler, PlacesSlowFramesInTheRun) {
  fw::testing::TestContext ctx;
  fw::FrameProfiler prof(ctx.engine(), 0);
  prof.AddFrameTime(0.5);    // 0.0 s: start-up
  prof.AddFrameTime(0.25);   // 0.5 s: still in the first second
  prof.AddFrameTime(0.25);   // 0.75 s
  prof.AddFrameTime(0.016);  // 1.0 s: the first frame after it
  prof.AddFrameTime(0.12);   // 1.016 s
  prof.AddFrameTime(0.09);   // 1.136 s: over 50, not over 100
  fw::FrameTimeReport r = prof.Report();
  EXPECT_DOUBLE_EQ(r.maxMs, 500.0);
  EXPECT_DOUBLE_EQ(r.worstAfterFirstSecondMs, 120.0);
  EXPECT_NEAR(r.worstAfterFirstSecondAt, 1.016, 1e-9);
  EXPECT_EQ(r.framesOver100Ms, 4u);
  ASSERT_EQ(r.over100MsAt.size(), 4u);
  EXPECT_NEAR(r.over100MsAt[1], 0.5, 1e-9);
  EXPECT_NEAR(r.over100MsAt[3], 1.016, 1e-9);
  EXPECT_NE(prof.FormatReport().find("worst frame after the first second: 120.00 ms at 1.02 s | over 100 ms: 4 at 0.00 s"),
            std::string::npos)
      << prof.FormatReport();

  size_t before = prof.memoryBytes();
  for (int i = 0; i < 100; ++i) prof.AddFrameTime(0.2);
  r = prof.Report();
  EXPECT_EQ(r.framesOver100Ms, 104u);
  EXPECT_EQ(r.over100MsAt.size(), fw::FrameProfiler::kSlowFramesKept);
  EXPECT_EQ(prof.memoryBytes(), before);
  EXPECT_NE(prof.FormatReport().find(", ..."), std::string::npos);

  prof.Reset();
  r = prof.Report();
  EXPECT_EQ(r.framesOver100Ms, 0u);
  EXPECT_LT(r.worstAfterFirstSecondAt, 0.0);
  EXPECT_NE(prof.FormatReport().find("worst frame after the first second: none"), std::string::npos);
}

}  // namespace

namespace {

// The work time is the frame up to the cap's sleep: a paced run of light frames reports short
// work in frames a period long; a frame that reports no split counts as work throughout.
TEST(FrameProfiler, WorkTimeIsTheFrameBeforeItsSleep) {
  fw::testing::TestContext ctx;
  fw::FrameProfiler prof(ctx.engine(), 0);
  for (int i = 0; i < 200; ++i) prof.AddFrameTime(1.0 / 30, i % 10 == 9 ? 0.020 : 0.006);
  prof.AddFrameTime(0.040);  // unpaced and late
  fw::FrameTimeReport r = prof.Report();
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"frame median", r.medianMs, 33.33}, {"work median", r.workMedianMs, 6.0}, {"work p95", r.workP95Ms, 20.0},
      {"work max", r.workMaxMs, 40.0},     {"work worst after 1 s", r.workWorstAfterFirstSecondMs, 40.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.want * 0.011) << c.what;
  EXPECT_NE(prof.FormatReport().find("work times (before the frame-rate cap's sleep): median 6."), std::string::npos)
      << prof.FormatReport();
}

}  // namespace
