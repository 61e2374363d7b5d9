/*
 * Feeds lines to the process-wide log and checks what a log console keeps, shows and counts,
 * without a window. Lines reach a console when it is asked for its view, when Collect is called or
 * when a frame updates it, so a test must do one of these before it looks at the records. Because
 * the log outlives each test, most tests start from a cleared console or search for text that
 * belongs to them alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/debug/imgui_layer.h"
#include "engine/debug/log_console.h"
#include "support/test_context.h"

namespace {

using fw::LogConsole;
using fw::LogLevel;

// Copies the texts out, since the record pointers refer to lines the console may drop later. The
// call also brings the view up to date, and some tests make it for that effect alone.
std::vector<std::string> Messages(LogConsole& console) {
  std::vector<std::string> out;
  for (const fw::LogRecord* r : console.VisibleRecords()) out.push_back(r->message);
  return out;
}

// A console that starts empty, whatever earlier tests left in the log's ring.
LogConsole* FreshConsole(fw::testing::TestContext& ctx, int capacity = 2000) {
  fw::GameObject* go = ctx.Spawn("Console");
  // Inactive while it is set up, so that the capacity is in place before the component wakes.
  // Clearing comes after activation because waking can bring in old lines from the ring.
  go->SetActive(false);
  auto* console = go->AddComponent<LogConsole>();
  console->capacity = capacity;
  go->SetActive(true);
  console->Clear();
  return console;
}

TEST(LogConsole, FiltersByLevelAndCaseInsensitiveText) {
  fw::testing::TestContext ctx;
  LogConsole* console = FreshConsole(ctx);
  fw::Log::Write(LogLevel::Debug, "Bike", "wheel spun");
  fw::Log::Warning("slow frame");
  fw::Log::Error("Wheel asset missing");
  fw::Log::Write(LogLevel::Debug, {}, "ghost loaded");

  struct Case {
    bool debug, warning, error;
    std::string text;
    // Expected messages in the order they were written.
    std::vector<std::string> shown;
  } cases[] = {
      {true, true, true, "", {"wheel spun", "slow frame", "Wheel asset missing", "ghost loaded"}},
      {false, true, true, "", {"slow frame", "Wheel asset missing"}},
      {true, false, false, "", {"wheel spun", "ghost loaded"}},
      {true, true, true, "WHEEL", {"wheel spun", "Wheel asset missing"}},
      {true, true, true, "bike", {"wheel spun"}},  // the context matches too
      {true, true, false, "wheel", {"wheel spun"}},
      {false, false, false, "", {}},
      {true, true, true, "nothing like it", {}},
  };
  for (const Case& c : cases) {
    // The fields are set directly with no call to announce it, so the console has to notice by
    // itself that its filtered view is out of date.
    console->showDebug = c.debug;
    console->showWarning = c.warning;
    console->showError = c.error;
    console->filter = c.text;
    EXPECT_EQ(Messages(*console), c.shown) << c.debug << c.warning << c.error << " \"" << c.text << "\"";
  }

  // Lines arriving under a filter join the filtered view.
  console->filter = "wheel";
  console->showDebug = console->showWarning = console->showError = true;
  // Builds the filtered view first, so the next lines have to be added to an existing one.
  Messages(*console);
  fw::Log::Warning("wheel bent");
  fw::Log::Warning("unrelated");
  EXPECT_EQ(Messages(*console), (std::vector<std::string>{"wheel spun", "Wheel asset missing", "wheel bent"}));
  // Counts ignore the filter: slow frame, wheel bent and unrelated make three, though only one of
  // them is shown.
  EXPECT_EQ(console->CountOf(LogLevel::Warning), 3u);
}

TEST(LogConsole, KeepsTheNewestLinesUpToItsCapacity) {
  fw::testing::TestContext ctx;
  LogConsole* console = FreshConsole(ctx, 5);
  console->filter = "even";
  Messages(*console);  // the view exists before the lines come and must follow the drops
  for (int i = 0; i < 12; ++i) fw::Log::Write(i % 3 ? LogLevel::Debug : LogLevel::Error, {}, fmt::format("line {} {}", i, i % 2 ? "odd" : "even"));
  console->Collect();
  ASSERT_EQ(console->records().size(), 5u);
  EXPECT_EQ(console->records().front().message, "line 7 odd");
  EXPECT_EQ(console->records().back().message, "line 11 odd");
  EXPECT_EQ(Messages(*console), (std::vector<std::string>{"line 8 even", "line 10 even"}));
  EXPECT_EQ(console->CountOf(LogLevel::Error), 1u);  // line 9
  EXPECT_EQ(console->CountOf(LogLevel::Debug), 4u);

  console->Clear();
  EXPECT_TRUE(Messages(*console).empty());
  fw::Log::Error("after clear even");
  // Clearing empties the records but leaves the filter set, so the new line has to contain its
  // text.
  EXPECT_EQ(Messages(*console), (std::vector<std::string>{"after clear even"}));
}

TEST(LogConsole, TakesLinesFromWorkerThreadsInOrderAndOnce) {
  fw::testing::TestContext ctx;
  // In the ring before the console exists. Unique to this run: the ring is process-wide and
  // keeps what earlier tests (or earlier repeats of this one) wrote.
  std::string seed = fmt::format("console seed line {}", fw::Log::LastSequence() + 1);
  fw::Log::Warning("{}", seed);
  // Created after the line was written, so the console can only have it from the ring. Exactly one
  // match shows that it was not taken in twice.
  auto* console = ctx.SpawnWith<LogConsole>("Console");
  console->filter = seed;
  EXPECT_EQ(Messages(*console).size(), 1u);

  console->Clear();
  console->filter = "worker";
  std::vector<std::thread> workers;
  // Four threads with 250 lines each make 1000, which fits the default capacity of 2000, so no
  // line is dropped.
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < 250; ++i) fw::Log::Write(LogLevel::Debug, {}, fmt::format("worker {} line {}", t, i));
    });
  // All lines must be written before the frame that collects them.
  for (auto& w : workers) w.join();
  ctx.Frame();  // Update collects
  auto shown = console->VisibleRecords();
  ASSERT_EQ(shown.size(), 1000u);
  // Strictly rising sequence numbers rule out both a swapped pair and a repeated line.
  for (size_t i = 1; i < shown.size(); ++i) ASSERT_LT(shown[i - 1]->sequence, shown[i]->sequence);
}

TEST(LogConsole, PrefabRunsHeadlessAndTwoConsolesGoAwayCleanly) {
  fw::testing::TestContext ctx;
  auto first = LogConsole::Open(ctx.engine());
  ASSERT_TRUE(first) << first.error();
  auto second = LogConsole::Open(ctx.engine());
  ASSERT_TRUE(second) << second.error();
  ctx.Frames(3);
  auto* console = first.value()->GetComponent<LogConsole>();
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(first.value()->dontDestroyOnLoad);
  EXPECT_FALSE(console->drawing());
  EXPECT_FALSE(fw::ImGuiLayer::Active());
  // One line from each console; running without a window is a normal case, so it is logged at
  // debug level and the loop below accepts nothing higher.
  EXPECT_EQ(ctx.log().Count("log console: no window"), 2u);
  for (const fw::LogRecord& r : ctx.log().Records()) EXPECT_EQ(r.level, LogLevel::Debug) << r.message;

  ctx.world().Destroy(first.value());
  ctx.world().Destroy(second.value());
  ctx.Frames(2);
  fw::Log::Warning("after the consoles");  // no listener of a gone console may run
  EXPECT_FALSE(LogConsole::WantsMouse());
}

TEST(LogConsole, BadCapacityFallsBackWithAWarning) {
  fw::testing::TestContext ctx;
  // The bad value is already set when the console wakes, and the field itself is then replaced by
  // the fallback.
  LogConsole* console = FreshConsole(ctx, 0);
  EXPECT_TRUE(ctx.log().Contains("capacity 0 is below 1"));
  EXPECT_EQ(console->capacity, 2000);
}

}  // namespace
