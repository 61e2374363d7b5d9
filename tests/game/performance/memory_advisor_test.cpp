/*
 * The tests load a watchdog object holding a memory sampler and its listener, feed it RAM and heap
 * figures through a described phone, and check the resulting state, events and log lines. Figures
 * are either set once before the watchdog loads or moved by a timed script while it runs. The
 * sampler reports a change through a static event, and the listener is reached through a static
 * instance, so both are shared beyond a single object. Handlers therefore have to be removed, and
 * the last test counts them.
 */
#include "game/performance/memory_advisor.h"

#include <gtest/gtest.h>

#include "engine/device/android_bridge.h"
#include "engine/device/device_fixture.h"
#include "engine/device/system_info.h"
#include "game/performance/check_memory_state.h"

namespace {

using State = MemoryAdvisor::MemoryState;
using nlohmann::json;
// The sizes are 64-bit because 4000 MB in bytes does not fit in a signed 32-bit integer.
constexpr int64_t MB = fw::kBytesPerMB;

// The pointers are borrowed from the world and are good only while the watchdog object lives.
struct Watchdog {
  MemoryAdvisor* advisor = nullptr;
  CheckMemoryState* check = nullptr;
};

// The boot scene's watchdog object: the sampler and the singleton that listens to it.
Watchdog SpawnWatchdog(fw::testing::TestContext& ctx) {
  // The memoryAdvisor field names the object's own id, so the listener is wired to the sampler
  // beside it.
  auto loaded = ctx.Load(json::parse(R"({"objects": [{"id": "wd", "name": "Memory Watchdog", "components": [
      {"type": "MemoryAdvisor"}, {"type": "CheckMemoryState", "memoryAdvisor": "wd"}]}]})"));
  // A gtest ASSERT can only be used in a function returning void, so a failed load is thrown
  // instead.
  if (!loaded) throw std::runtime_error(loaded.error());
  fw::GameObject* go = loaded.value().front();
  return {go->GetComponent<MemoryAdvisor>(), go->GetComponent<CheckMemoryState>()};
}

bool Logged(fw::testing::TestContext& ctx, std::string_view text) {
  for (const fw::LogRecord& r : ctx.log().Records())
    if (r.message.find(text) != std::string::npos) return true;
  return false;
}

// RAM and heap are judged separately and the worse result wins. RAM is critical up to 400 MB and
// low up to 500 MB; the heap is critical at 0.2 free or less and low at 0.3 or less. With 4000 MB
// available and 80 of 100 MB of heap used, the heap alone makes the state Critical.
TEST(MemoryAdvisor, ThresholdsThroughTheBridge) {
  struct Case {
    int64_t availMB;
    int64_t heapMaxMB, heapUsedMB;
    State expected;
  } cases[] = {
      {400, 256, 128, State::Critical},           // RAM at the critical line, heap half free
      {401, 256, 128, State::ApproachingLimit},
      {500, 256, 128, State::ApproachingLimit},
      {501, 100, 69, State::OK},                  // 0.31 free
      {4000, 100, 70, State::ApproachingLimit},   // exactly 0.3 free
      {4000, 100, 80, State::Critical},           // exactly 0.2 free
      {4000, 100, 79, State::ApproachingLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.availMB << " MB available, heap " << c.heapUsedMB << "/" << c.heapMaxMB);
    fw::testing::TestContext ctx;
    json phone = fw::testing::FixturePhone();
    // The fixture has 2048 MB in total, too little for the cases with 4000 MB available.
    phone["systemMemoryMB"] = 6144;
    auto device = fw::testing::AddPhone(ctx, phone);
    fw::DeviceChange change;
    change.availMem = c.availMB * MB;
    change.heapMax = c.heapMaxMB * MB;
    // Used heap is total minus free, so with free at zero the total is exactly the amount the case
    // wants used.
    change.heapTotal = c.heapUsedMB * MB;
    change.heapFree = 0;
    // The figures go in before the watchdog is loaded, so its very first check already sees them.
    device.info->ApplyDeviceChange(change);
    Watchdog wd = SpawnWatchdog(ctx);
    ctx.Frame();
    EXPECT_TRUE(wd.advisor->isAwakeDone);
    EXPECT_EQ(wd.advisor->_sdkVer, 29);
    EXPECT_EQ(wd.advisor->memoryState, c.expected);
    EXPECT_EQ(wd.check->_memorystate, c.expected);
    EXPECT_EQ(wd.check->IsEnoughMemory(), c.expected == State::OK);
  }
}

TEST(MemoryAdvisor, TheCheckLineShowsTheFigures) {
  fw::testing::TestContext ctx;
  auto device = fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
  fw::DeviceChange change;
  change.availMem = 410 * MB;
  change.heapMax = 256 * MB;
  change.heapTotal = 160 * MB;
  change.heapFree = 32 * MB;
  device.info->ApplyDeviceChange(change);
  SpawnWatchdog(ctx);
  ctx.Frame();
  // Used heap is 160 - 32 = 128 MB, half of 256. Used RAM is 2048 - 410 = 1638 MB, and 410 of 2048
  // is 20 percent. The state comes from the RAM, as 410 lies between 400 and 500 while the heap is
  // half free.
  EXPECT_TRUE(Logged(ctx, "[MemoryAdvisor] Check \u2192 Heap: 128MB used / 256MB max (50% free) | "
                          "RAM: 1638MB used / 2048MB total (20% free, 410MB free) | State: ApproachingLimit"));
  EXPECT_TRUE(Logged(ctx, "[MemoryAdvisor] State changed: OK \u2192 ApproachingLimit"));
  EXPECT_TRUE(Logged(ctx, "\u26a0\ufe0f Memory is getting low! Available RAM: 410 MB"));
}

// A script that moves every sample fires once per change and never for a repeat; the checks
// run every 5 s of game time, so stopped time takes none.
TEST(MemoryAdvisor, OneEventPerChangeOverAScriptedRun) {
  fw::testing::TestContext ctx;
  json phone = fw::testing::FixturePhone();
  // The checks near 5, 10 and 20 s see 450, 300 and 1000 MB and each changes the state. Those near
  // 15 and 25 s see 350 and 1100 MB, which repeat Critical and OK and so raise nothing.
  phone["script"] = json::array({{{"at", 2.5}, {"availMemMB", 450}},
                                 {{"at", 7.5}, {"availMemMB", 300}},
                                 {{"at", 12.5}, {"availMemMB", 350}},
                                 {{"at", 15.5}, {"availMemMB", 1500}},  // between two checks: never seen
                                 {{"at", 16.5}, {"availMemMB", 350}},
                                 {{"at", 17.5}, {"availMemMB", 1000}},
                                 {{"at", 22.5}, {"availMemMB", 1100}},
                                 {{"at", 27.5}, {"availMemMB", 320}}});
  fw::testing::AddPhone(ctx, phone);
  std::vector<std::pair<State, int64_t>> events;
  auto token = MemoryAdvisor::onMemoryStateChanged.Add([&](State s, int64_t mb) { events.emplace_back(s, mb); });
  Watchdog wd = SpawnWatchdog(ctx);
  // Stopping at 26 s puts the run after the 25 s check and before the script's last step.
  ctx.Seconds(26);
  std::vector<std::pair<State, int64_t>> expected = {
      {State::ApproachingLimit, 450}, {State::Critical, 300}, {State::OK, 1000}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(wd.check->_memorystate, State::OK);

  ctx.time().timeScale = 0;  // the scripted drop at 27.5 s arrives while the game's time stands
  ctx.Frames(600);
  EXPECT_EQ(events.size(), 3u);
  ctx.time().timeScale = 1;
  // Six seconds are longer than the 5 s interval, so one more check is certain to run, and it
  // finds the 320 MB that arrived meanwhile.
  ctx.Seconds(6);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.back(), std::make_pair(State::Critical, int64_t{320}));
  EXPECT_EQ(wd.check->_memorystate, State::Critical);
  EXPECT_TRUE(Logged(ctx, "\U0001F6A8 CRITICAL MEMORY WARNING! Only 320 MB available!"));
  // The event is static and the handler writes to a local vector, so leaving it subscribed would
  // let a later event write to a vector that is gone.
  MemoryAdvisor::onMemoryStateChanged.Remove(token);
}

TEST(MemoryAdvisor, WithoutTheAndroidHandlesEveryCheckIsCritical) {
  fw::testing::TestContext ctx;
  json phone = fw::testing::FixturePhone();
  phone["android"]["fail"] = {{"android.app.Activity.getSystemService", "java.lang.SecurityException"}};
  auto device = fw::testing::AddPhone(ctx, phone);
  Watchdog wd = SpawnWatchdog(ctx);
  // This is checked before the first frame, because the handles are requested, and refused, during
  // the load.
  EXPECT_FALSE(wd.advisor->isAwakeDone);
  EXPECT_EQ(device.bridge->liveHandles(), 0u) << "handles taken before the failure must be released";
  ctx.Frame();
  // With no figures to read, the state falls to Critical instead of keeping its initial OK.
  EXPECT_EQ(wd.advisor->memoryState, State::Critical);
  EXPECT_EQ(wd.advisor->_maxRam, 0);
  EXPECT_TRUE(Logged(ctx, "[MemoryAdvisor] Could not initialize Android memory services"));
}

TEST(MemoryAdvisor, OnTheDesktopTheFiguresAreThisMachines) {
  fw::testing::TestContext ctx;
  fw::AddDeviceSystems(ctx.engine(), std::nullopt);
  Watchdog wd = SpawnWatchdog(ctx);
  ctx.Frame();
  ASSERT_TRUE(wd.advisor->isAwakeDone);
  EXPECT_EQ(wd.advisor->_sdkVer, fw::AndroidBridge::kDesktopSdkLevel);  // the desktop answers a current level
  EXPECT_GT(wd.advisor->_maxRam, 0);
  EXPECT_GT(wd.advisor->_avlRam, 0);
  // The machine's figures are not known in advance, so the test holds them to bounds; only the
  // heap budget is exact, being computed from the total RAM.
  EXPECT_LE(wd.advisor->_avlRam, wd.advisor->_maxRam);
  EXPECT_EQ(wd.advisor->_maxHeap, fw::SystemInfo::DesktopHeapBudget(wd.advisor->_maxRam));
  EXPECT_GT(wd.advisor->_usedMemory, 0) << "the process's resident size";
}

TEST(CheckMemoryState, OneInstanceSurvivesAndAMissingAdvisorStaysOK) {
  fw::testing::TestContext ctx;
  fw::testing::AddPhone(ctx, fw::testing::FixturePhone());
  Watchdog first = SpawnWatchdog(ctx);
  EXPECT_EQ(CheckMemoryState::Instance.Get(), first.check);
  EXPECT_TRUE(first.check->gameObject()->dontDestroyOnLoad);
  Watchdog second = SpawnWatchdog(ctx);
  // The duplicate is about to be destroyed, after which second.check must not be used; the
  // reference can still be asked whether the object exists.
  fw::Ref<fw::GameObject> secondObject(second.check->gameObject());
  ctx.Frame();
  EXPECT_FALSE(secondObject.IsValid());
  EXPECT_EQ(CheckMemoryState::Instance.Get(), first.check);
  // One handler means that the duplicate left no subscription behind.
  EXPECT_EQ(MemoryAdvisor::onMemoryStateChanged.handlerCount(), 1u);

  // Without an advisor nothing subscribes and CheckMemory does nothing.
  first.check->gameObject()->world().Destroy(first.check->gameObject());
  ctx.Frame();
  EXPECT_EQ(MemoryAdvisor::onMemoryStateChanged.handlerCount(), 0u);
  auto loaded = ctx.Load(json::parse(R"({"objects": [{"name": "Bare", "components": [{"type": "CheckMemoryState"}]}]})"));
  ASSERT_TRUE(loaded) << loaded.error();
  CheckMemoryState* bare = loaded.value().front()->GetComponent<CheckMemoryState>();
  EXPECT_EQ(CheckMemoryState::Instance.Get(), bare);
  // Both routes are tried, the event and a direct check, and neither may move the state from OK.
  MemoryAdvisor::onMemoryStateChanged.Raise(State::Critical, 100);
  bare->CheckMemory();
  EXPECT_EQ(bare->_memorystate, State::OK);
  EXPECT_TRUE(bare->IsEnoughMemory());
}

}  // namespace
