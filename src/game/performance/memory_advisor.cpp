/*
 * Samples heap and RAM figures, reduces them to one of three states and tells subscribers when
 * that state changes. Awake picks the source: Java handles on Android, this process and machine
 * elsewhere. Start makes the first check and schedules the repeats. Each check goes through
 * CalculateMemoryState, which samples, derives the fractions, classifies them and raises the
 * static event only on a change; isAwakeDone keeps it from sampling before Awake has succeeded.
 */
#include "game/performance/memory_advisor.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/run_statics.h"
#include "engine/device/android_bridge.h"
#include "engine/device/device_profile.h"
#include "engine/device/java_exception.h"
#include "engine/device/system_info.h"

FW_REGISTER_COMPONENT(MemoryAdvisor)

MemoryAdvisor::MemoryStateChangedEvent MemoryAdvisor::onMemoryStateChanged;

namespace {

// Handlers belong to the run that added them; a new engine starts with none.
FW_RESET_WITH_EACH_ENGINE([] { MemoryAdvisor::onMemoryStateChanged.Clear(); });

int64_t ToMB(int64_t bytes) { return bytes / fw::kBytesPerMB; }

// A whole percentage, as the check's log line shows fractions.
std::string WholePercent(double fraction) { return fmt::format("{}%", static_cast<int64_t>(std::round(fraction * 100.0))); }

}  // namespace

// Tokens come from a running counter, so adding the same function twice makes two entries that are
// removed separately.
MemoryAdvisor::MemoryStateChangedEvent::Token MemoryAdvisor::MemoryStateChangedEvent::Add(MemoryStateChanged handler) {
  Token token = m_next++;
  m_handlers.push_back({token, std::move(handler)});
  return token;
}

void MemoryAdvisor::MemoryStateChangedEvent::Remove(Token token) {
  std::erase_if(m_handlers, [token](const Entry& e) { return e.token == token; });
}

// Works from a snapshot of the tokens, so handlers may add or remove entries while the event is
// being raised. One added during the raise is first called at the next one.
void MemoryAdvisor::MemoryStateChangedEvent::Raise(MemoryState state, int64_t avlRamMB) const {
  std::vector<Token> tokens;
  for (const Entry& e : m_handlers) tokens.push_back(e.token);
  for (Token token : tokens) {
    // Look each one up again: an earlier handler may have removed it.
    for (const Entry& e : m_handlers) {
      if (e.token != token) continue;
      // Called through a copy, because a handler that removes itself would otherwise destroy the
      // function while it runs.
      MemoryStateChanged fn = e.fn;
      fn(state, avlRamMB);
      // The call may have changed m_handlers and invalidated the loop's iterators, so the loop
      // must end here.
      break;
    }
  }
}

void MemoryAdvisor::Describe(fw::TypeBuilder<MemoryAdvisor>& t) {
  t.Method("CalculateMemoryState", &MemoryAdvisor::CalculateMemoryState);
  // Start passes this name to InvokeRepeating, so the two strings must stay the same.
  t.Method("RepeatCheck", &MemoryAdvisor::RepeatCheck);
}

const char* MemoryAdvisor::StateName(MemoryState state) {
  switch (state) {
    case MemoryState::OK: return "OK";
    case MemoryState::ApproachingLimit: return "ApproachingLimit";
    case MemoryState::Critical: return "Critical";
  }
  return "?";
}

MemoryAdvisor::MemoryState MemoryAdvisor::Classify(int64_t avlRamMb, double freeHeapFraction) {
  // The worse of the two figures decides, so Critical is tested first: ample RAM does not help
  // when the heap fraction is at its critical limit. Both limits are inclusive.
  if (avlRamMb <= CRITICAL_RAM_MB || freeHeapFraction <= CRITICAL_HEAP) return MemoryState::Critical;
  if (avlRamMb <= NEAR_CRITICAL_RAM_MB || freeHeapFraction <= NEAR_CRITICAL_HEAP) return MemoryState::ApproachingLimit;
  return MemoryState::OK;
}

void MemoryAdvisor::Awake() {
  fw::Log::Debug("[MemoryAdvisor] Awake: Initializing memory tracking...");
  fw::AndroidBridge* bridge = engine().GetSystem<fw::AndroidBridge>();
  if (!bridge || !bridge->available()) {
    // The desktop has no Java runtime to ask: this machine and process stand in for it.
    m_desktop = true;
    // No handles are needed here, so sampling is allowed whether or not the SDK query below
    // succeeds.
    isAwakeDone = true;
    // The desktop's bridge answers the level itself (a current one), so an old-OS test does not
    // take a desktop for an old phone.
    if (bridge) {
      try {
        _sdkVer = fw::JavaClass(*bridge, "android.os.Build$VERSION").GetStatic<int>("SDK_INT");
      } catch (const fw::JavaException& e) {
        fw::Log::Debug("[MemoryAdvisor] SDK level: {}", e.what());
      }
    }
    fw::Log::Debug("[MemoryAdvisor] No Android here: heap and RAM figures come from this process and machine.");
    return;
  }
  try {
    {
      // Needed for a single read, so the inner scope drops this class at once, while the handles
      // below live in members for later samples.
      fw::JavaClass version(*bridge, "android.os.Build$VERSION");
      _sdkVer = version.GetStatic<int>("SDK_INT");
    }
    m_clsRuntime.emplace(*bridge, "java.lang.Runtime");
    objRuntime = m_clsRuntime->CallStatic<fw::JavaObject>("getRuntime");
    m_clsPlayer.emplace(*bridge, fw::AndroidBridge::kPlayerClass);
    currentActivity = m_clsPlayer->GetStatic<fw::JavaObject>("currentActivity");
    // Each handle depends on an earlier one: the player class gives the activity, and the activity
    // gives the service.
    systemService = currentActivity.Call<fw::JavaObject>("getSystemService", "activity");
    // Starts as a blank object; getMemoryInfo fills it at each sample.
    memoryInfo = fw::JavaObject::New(*bridge, "android.app.ActivityManager$MemoryInfo");
  } catch (const fw::JavaException& e) {
    // Without the handles every check reads zeros and so reports Critical: the cautious answer
    // for a phone that cannot tell how much memory it has.
    fw::Log::Error("[MemoryAdvisor] Could not initialize Android memory services: {}", e.what());
    // The exception may come midway, so handles already obtained are dropped. isAwakeDone is left
    // unset, and no check will touch them.
    ReleaseHandles();
    return;
  }
  fw::Log::Debug("[MemoryAdvisor] Android memory services initialized successfully.");
  isAwakeDone = true;
}

void MemoryAdvisor::Start() {
  fw::Log::Debug("[MemoryAdvisor] Start: Beginning periodic memory checks.");
  // Checks at once, since the repeating call first fires only after a full interval.
  CalculateMemoryState();
  InvokeRepeating("RepeatCheck", kCheckIntervalSeconds, kCheckIntervalSeconds);
}

void MemoryAdvisor::RepeatCheck() { CalculateMemoryState(); }

void MemoryAdvisor::OnDestroy() { ReleaseHandles(); }

// Runs from OnDestroy even after a failed Awake has called it, so it must cope with handles that
// are already empty.
void MemoryAdvisor::ReleaseHandles() {
  memoryInfo.Dispose();
  systemService.Dispose();
  currentActivity.Dispose();
  objRuntime.Dispose();
  m_clsPlayer.reset();
  m_clsRuntime.reset();
}

bool MemoryAdvisor::SampleAndroid() {
  try {
    // Everything is read into locals first and stored only when all calls have succeeded, so a
    // failure midway cannot mix old and new figures.
    int64_t maxHeap = objRuntime.Call<int64_t>("maxMemory");
    int64_t totalMemory = objRuntime.Call<int64_t>("totalMemory");
    int64_t freeMemory = objRuntime.Call<int64_t>("freeMemory");
    // Has to come before the two reads below, which take their values from the object it fills.
    systemService.Call("getMemoryInfo", memoryInfo);
    int64_t maxRam = memoryInfo.Get<int64_t>("totalMem");
    int64_t avlRam = memoryInfo.Get<int64_t>("availMem");
    _maxHeap = maxHeap;
    _totalMemory = totalMemory;
    _freeMemory = freeMemory;
    _maxRam = maxRam;
    _avlRam = avlRam;
    return true;
  } catch (const fw::JavaException& e) {
    fw::Log::Warning("[MemoryAdvisor] Memory sample failed, keeping the last figures: {}", e.what());
    return false;
  }
}

bool MemoryAdvisor::SampleDesktop() {
  std::optional<fw::DeviceState> now = fw::SystemInfo::ProbeMachineMemory();
  if (!now) {
    fw::Log::Warning("[MemoryAdvisor] /proc/meminfo or /proc/self/statm cannot be read; keeping the last figures");
    return false;
  }
  _maxHeap = now->heap.maxBytes;
  _totalMemory = now->heap.totalBytes;
  _freeMemory = now->heap.freeBytes;
  _maxRam = now->totalMem;
  _avlRam = now->availMem;
  return true;
}

void MemoryAdvisor::CalculateMemoryState() {
  fw::Log::Debug("[MemoryAdvisor] Android SDK Version: {}", _sdkVer);
  // When sampling is not possible or fails, the derived figures keep their last values too, so
  // Classify repeats its previous answer, or judges zeros if no sample ever succeeded.
  if (isAwakeDone && (m_desktop ? SampleDesktop() : SampleAndroid())) {
    // Heap not yet claimed counts as available: with a maximum of 256 MB, a total of 100 and 40
    // free, 60 are used and (256 - 60) / 256 leaves about 77 %.
    _usedMemory = _totalMemory - _freeMemory;
    // A zero maximum or total reads as nothing free, never as a division by zero.
    _availableHeapPercentage = _maxHeap > 0 ? static_cast<double>(_maxHeap - _usedMemory) / static_cast<double>(_maxHeap) : 0.0;
    _usedRamInBytes = _maxRam - _avlRam;
    _avlRamMb = _avlRam / fw::kBytesPerMB;
    _availableRamInPercentage = _maxRam > 0 ? static_cast<double>(_avlRam) / static_cast<double>(_maxRam) : 0.0;
  }
  MemoryState next = Classify(_avlRamMb, _availableHeapPercentage);
  fw::Log::Debug("[MemoryAdvisor] Check \u2192 Heap: {}MB used / {}MB max ({} free) | RAM: {}MB used / {}MB total ({} free, {}MB free) | State: {}",
                 ToMB(_usedMemory), ToMB(_maxHeap), WholePercent(_availableHeapPercentage), ToMB(_usedRamInBytes),
                 ToMB(_maxRam), WholePercent(_availableRamInPercentage), _avlRamMb, StateName(next));
  if (next == memoryState) return;
  fw::Log::Debug("[MemoryAdvisor] State changed: {} \u2192 {}", StateName(memoryState), StateName(next));
  // Stored before the event is raised, so a handler that reads memoryState sees the new value, and
  // one that asks for another check does not raise the same change again.
  memoryState = next;
  onMemoryStateChanged.Raise(next, _avlRamMb);
}
