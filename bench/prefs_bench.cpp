#include <benchmark/benchmark.h>

#include <filesystem>

#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"

// A preference write while another connection holds the file's write lock: the time a frame
// loses to it (the write fails, stays pending and is retried later).
static void BM_PreferenceWriteWhileLocked(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("fw_bench_prefs_locked_" + std::to_string(::getpid()));
  {
    fw::LogCapture quiet;
    auto store = fw::PreferenceStore::Open(dir.string());
    benchmark::DoNotOptimize(store->SetInt("Cash", 0).ok());
    sqlite3* other = nullptr;
    sqlite3_open((dir / "prefs.db").c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO prefs_text VALUES ('lock', 'held');", nullptr, nullptr, nullptr);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store->SetInt("Cash", ++i).ok());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferenceWriteWhileLocked)->Iterations(20)->Unit(benchmark::kMillisecond);
