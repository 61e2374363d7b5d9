/*
 * Times two device queries: a memory sample taken through the Java bridge, and a reachability
 * check that reads the kernel's route table. The bridge case sets up a phone profile and resolves
 * its Java objects once, so its loop pays only for the calls on them. The route case repeats both
 * the file read and the parse each time.
 */
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/android_bridge.h"
#include "engine/device/device_setup.h"
#include "engine/device/java_class.h"
#include "engine/device/proc_text.h"

// One memory-watchdog sample as game code takes it: runtime heap and the activity manager's record.
static void BM_BridgeMemorySample(benchmark::State& state) {
  fw::Log::SetDebugEnabled(false);
  fw::Engine engine;
  fw::DeviceOptions options;
  options.profile = "phone_3gb";
  fw::AddDeviceSystems(engine, options);
  fw::JavaObject runtime = fw::JavaClass("java.lang.Runtime").CallStatic<fw::JavaObject>("getRuntime");
  fw::JavaObject activity = fw::JavaClass(fw::AndroidBridge::kPlayerClass).GetStatic<fw::JavaObject>("currentActivity");
  fw::JavaObject manager = activity.Call<fw::JavaObject>("getSystemService", "activity");
  fw::JavaObject record("android.app.ActivityManager$MemoryInfo");
  for (auto _ : state) {
    int64_t used = runtime.Call<int64_t>("totalMemory") - runtime.Call<int64_t>("freeMemory");
    // This call fills the record that is passed in, so it must come before the two Get calls; one
    // record serves all iterations.
    manager.Call("getMemoryInfo", record);
    // The sum has no meaning of its own; it keeps the results of all the reads in use.
    benchmark::DoNotOptimize(used + record.Get<int64_t>("availMem") + record.Get<int64_t>("totalMem"));
  }
  fw::Log::SetDebugEnabled(true);
}
BENCHMARK(BM_BridgeMemorySample);

// The desktop's reachability check, done at most once a second.
static void BM_ReadRouteTable(benchmark::State& state) {
  for (auto _ : state) {
    auto text = fw::proc::ReadWholeFile("/proc/net/route");
    // An unreadable file counts as NotReachable without parsing, so on a system lacking it only
    // the failed read is timed.
    benchmark::DoNotOptimize(text ? fw::proc::ParseRouteTable(*text) : fw::NetworkReachability::NotReachable);
  }
}
BENCHMARK(BM_ReadRouteTable);
