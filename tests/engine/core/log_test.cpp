#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace {

// What one listener sees; it lives on the heap and is freed right after its removal, as a
// LogCapture is when a test context ends while a worker keeps logging.
struct ListenerState {
  std::atomic<bool> called{false};
  std::atomic<bool> removed{false};
  std::atomic<bool> ranAfterRemoval{false};
};

}  // namespace

TEST(Log, AListenerNeverRunsOnceRemoveListenerHasReturned) {
  std::atomic<bool> stop{false};
  std::thread worker([&stop] {
    while (!stop) fw::Log::Write(fw::LogLevel::Debug, {}, "worker tick");
  });
  int seen = 0;
  for (int i = 0; i < 40; ++i) {
    auto state = std::make_shared<ListenerState>();
    ListenerState* raw = state.get();
    int id = fw::Log::AddListener([raw](const fw::LogRecord&) {
      raw->called = true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // widen the window
      if (raw->removed) raw->ranAfterRemoval = true;
    });
    while (!state->called) std::this_thread::yield();
    fw::Log::RemoveListener(id);
    state->removed = true;
    std::this_thread::sleep_for(std::chrono::microseconds(400));
    if (state->ranAfterRemoval) ++seen;
  }
  stop = true;
  worker.join();
  EXPECT_EQ(seen, 0) << "a listener ran after its removal returned";
}

TEST(Log, AListenerMayLogAndRemoveItselfFromItsCall) {
  std::shared_ptr<int> id = std::make_shared<int>(0);
  int calls = 0;
  *id = fw::Log::AddListener([id, &calls](const fw::LogRecord& r) {
    ++calls;
    if (r.message == "remove me") {
      fw::Log::Write(fw::LogLevel::Debug, {}, "listener speaking");
      fw::Log::RemoveListener(*id);
    }
  });
  fw::Log::Write(fw::LogLevel::Debug, {}, "remove me");
  fw::Log::Write(fw::LogLevel::Debug, {}, "after");
  EXPECT_EQ(calls, 2) << "its own line and the one it wrote, nothing after the removal";
}

// With the debug switch off only a listener that asked for them sees the gated lines; both see
// warnings, and removing the one that asked stops the gated path from building records again.
TEST(Log, OnlyAListenerThatAskedSeesGatedDebugLines) {
  std::vector<std::string> plain, all;
  int plainId = fw::Log::AddListener([&plain](const fw::LogRecord& r) { plain.push_back(r.message); });
  int allId = fw::Log::AddListener([&all](const fw::LogRecord& r) { all.push_back(r.message); }, true);
  fw::Log::SetDebugEnabled(false);
  fw::Log::Debug("gated");
  fw::Log::Warning("warned");
  fw::Log::RemoveListener(allId);
  fw::Log::Debug("gated after removal");
  fw::Log::SetDebugEnabled(true);
  fw::Log::RemoveListener(plainId);
  EXPECT_EQ(plain, (std::vector<std::string>{"warned"}));
  EXPECT_EQ(all, (std::vector<std::string>{"gated", "warned"}));
}
