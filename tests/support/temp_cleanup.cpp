#include "support/temp_cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace fw::testing {
namespace {

namespace fs = std::filesystem;

void Remove(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) std::fprintf(stderr, "could not remove %s: %s\n", path.c_str(), ec.message().c_str());
}

struct Janitor {
  std::mutex mutex;
  std::vector<fs::path> afterTest, atExit;
  ~Janitor() {
    for (const auto& p : afterTest) Remove(p);
    for (const auto& p : atExit) Remove(p);
  }
};

Janitor& TheJanitor() {
  static Janitor janitor;
  return janitor;
}

bool KeepFailedTestFiles() {
  const char* keep = std::getenv("FW_KEEP_TEST_FILES");
  return keep && *keep && std::string(keep) != "0";
}

class CleanupListener final : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    Janitor& j = TheJanitor();
    std::vector<fs::path> paths;
    {
      std::lock_guard lock(j.mutex);
      paths.swap(j.afterTest);
    }
    // A CI box that keeps its temp folder would fill up with every failed run's files, so they
    // go unless someone asks to look at them.
    bool keep = info.result()->Failed() && KeepFailedTestFiles();
    for (const auto& p : paths) {
      if (keep) std::fprintf(stderr, "kept for a look: %s\n", p.c_str());
      else Remove(p);
    }
  }
};

// Registered before main runs the tests: gtest owns the listener from here on.
[[maybe_unused]] const bool kListening = [] {
  TheJanitor();  // made first, so it outlives every static that might register a path
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanupListener);
  return true;
}();

}  // namespace

ScopedTempDir::ScopedTempDir(std::string_view tag) {
  static std::atomic<int> counter = 0;
  m_path = fs::temp_directory_path() / fmt::format("fw_{}_{}_{}", tag, ::getpid(), ++counter);
  Remove(m_path);
  fs::create_directories(m_path);
}

ScopedTempDir::~ScopedTempDir() { Remove(m_path); }

void RemoveAfterTest(const std::filesystem::path& path) {
  Janitor& j = TheJanitor();
  std::lock_guard lock(j.mutex);
  j.afterTest.push_back(path);
}

std::filesystem::path TestScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : std::string("test");
  std::replace(name.begin(), name.end(), '/', '_');
  static std::atomic<int> counter = 0;
  // The counter lets one test ask for several folders.
  fs::path dir = fs::temp_directory_path() / fmt::format("fw_{}_{}_{}", name, ::getpid(), ++counter);
  Remove(dir);
  fs::create_directories(dir);
  RemoveAfterTest(dir);
  return dir;
}

void RemoveAtExit(const std::filesystem::path& path) {
  Janitor& j = TheJanitor();
  std::lock_guard lock(j.mutex);
  j.atExit.push_back(path);
}

}  // namespace fw::testing
