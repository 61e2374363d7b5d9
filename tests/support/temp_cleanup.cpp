#include "support/temp_cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fw::testing {
namespace {

namespace fs = std::filesystem;

void Remove(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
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

class CleanupListener final : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    Janitor& j = TheJanitor();
    std::vector<fs::path> paths;
    {
      std::lock_guard lock(j.mutex);
      paths.swap(j.afterTest);
    }
    bool passed = !info.result()->Failed();
    for (const auto& p : paths) {
      if (passed) Remove(p);
      else std::fprintf(stderr, "kept for a look: %s\n", p.c_str());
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

void RemoveAfterTest(const std::filesystem::path& path) {
  Janitor& j = TheJanitor();
  std::lock_guard lock(j.mutex);
  j.afterTest.push_back(path);
}

std::filesystem::path TestScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : std::string("test");
  std::replace(name.begin(), name.end(), '/', '_');
  fs::path dir = fs::temp_directory_path() / ("fw_" + name + "_" + std::to_string(::getpid()));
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
