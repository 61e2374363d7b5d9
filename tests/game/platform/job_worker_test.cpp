#include "game/platform/job_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// On a pace, nothing posted runs until the main thread lets it, and then everything has run
// (what the jobs post in turn included) by the time RunHeld returns: a slow job moves no answer
// to another frame.
TEST(JobPace, HeldJobsRunOnlyInRunHeldAndAreAllDoneWhenItReturns) {
  auto pace = std::make_shared<JobPace>();
  JobWorker worker({}, pace);
  std::vector<int> ran;  // written on the worker only while the main thread waits in RunHeld
  std::atomic<int> count{0};
  worker.Post([&] {
    ran.push_back(1);
    ++count;
    std::this_thread::sleep_for(100ms);
    worker.Post([&] {
      ran.push_back(3);
      ++count;
    });
  });
  worker.Post([&] {
    ran.push_back(2);
    ++count;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(count.load(), 0);
  pace->RunHeld(0.0);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  // Flush lets held jobs go as well: shutting down never waits on a frame that will not come.
  worker.Post([&] { ran.push_back(4); });
  worker.Flush();
  EXPECT_EQ(ran.back(), 4);
}

// The idle task (an upload) keeps to game time on a pace: it runs when the game clock reaches
// the wait it asked for, however much or little real time went by.
TEST(JobPace, IdleTaskWaitsInGameTime) {
  auto pace = std::make_shared<JobPace>();
  std::vector<double> at;
  double now = 0;
  JobWorker worker(
      [&] {
        at.push_back(now);
        return std::chrono::milliseconds(2000);
      },
      pace);
  for (int frame = 0; frame <= 300; ++frame) {
    now = frame / 60.0;
    pace->RunHeld(now);
  }
  ASSERT_EQ(at.size(), 3u);
  EXPECT_DOUBLE_EQ(at[0], 0.0);
  EXPECT_DOUBLE_EQ(at[1], 120 / 60.0);
  EXPECT_DOUBLE_EQ(at[2], 240 / 60.0);
}

// Without a pace the worker is the free thread it always was.
TEST(JobPace, WorkerWithoutAPaceRunsAtOnce) {
  JobWorker worker;
  std::atomic<bool> ran{false};
  worker.Post([&] { ran = true; });
  worker.Flush();
  EXPECT_TRUE(ran);
}

}  // namespace
