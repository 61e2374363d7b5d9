/*
 * Answers questions about the device from one of two sources fixed at construction: this machine's
 * own files and system calls, or a device profile that makes the game run as a phone. Memory and
 * network state live in m_state and the other figures in m_values. Under a profile the script
 * moves m_state forward; on the desktop BeginFrame re-reads the route table into it. Reads of that
 * state go through deviceState(), which first applies any scripted change that has come due.
 */
#include "engine/device/system_info.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/proc_text.h"

namespace fw {
namespace {

constexpr const char* kRouteFile = "/proc/net/route";

}  // namespace

SystemInfo::SystemInfo(Engine& engine, SystemInfoSettings settings)
    : m_engine(engine), m_settings(std::move(settings)), m_values(ProbeMachine()) {
  RefreshRoute();
  Log::Debug("device: this machine, {} MB, {} x {} at {} MHz", m_values.systemMemoryMB, m_values.processorCount,
             m_values.processorType, m_values.processorFrequencyMHz);
}

SystemInfo::SystemInfo(Engine& engine, DeviceProfile profile, SystemInfoSettings settings)
    : m_engine(engine), m_settings(std::move(settings)), m_profile(std::move(profile)) {
  m_values = m_profile->values;
  m_state = m_profile->initial;
  Screen& screen = m_engine.screen();
  screen.width = m_profile->screenWidth;
  screen.height = m_profile->screenHeight;
  screen.dpi = m_profile->screenDpi;
  Log::Debug("device: running as '{}' from {} (Android SDK {}, {} MB, {} x {})", m_profile->name, m_profile->file,
             m_profile->android.sdkInt, m_values.systemMemoryMB, m_values.processorCount, m_values.processorType);
  // Changes build on the profile's initial state, so that must be copied first. Entries already
  // due, such as one at 0 s, take effect before anyone can read the state.
  ApplyDueChanges();
}

SystemInfo* SystemInfo::Current() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<SystemInfo>() : nullptr;
}

std::string SystemInfo::deviceName() const { return m_profile ? m_profile->name : "this machine"; }

int SystemInfo::screenWidth() const { return m_engine.screen().width; }
int SystemInfo::screenHeight() const { return m_engine.screen().height; }
bool SystemInfo::isDevelopmentBuild() const { return m_engine.settings().developmentBuild; }

void SystemInfo::BeginFrame() {
  ApplyDueChanges();
  // The route table is cheap to read but is asked for every frame by waits on connectivity.
  if (!m_profile && m_engine.time().unscaledTime - m_routeReadAt >= 1.0) RefreshRoute();
}

void SystemInfo::ApplyDueChanges() const {
  if (!m_profile) return;
  double now = m_engine.time().unscaledTime;
  const auto& script = m_profile->script;
  // m_nextChange only moves forward, so each entry is applied once. The loop stops at the first
  // entry not yet due, which relies on the script being sorted by time: with entries at 5 and 10
  // s, a read at 12 s applies both in order.
  while (m_nextChange < script.size() && script[m_nextChange].at <= now) {
    const DeviceChange& c = script[m_nextChange++];
    c.ApplyTo(m_state);
    Log::Debug("device: {} at {:.2f} s: {}", m_profile->file, c.at, c.Describe());
  }
}

void SystemInfo::RefreshRoute() const {
  // Stamped before the read, so a failing file is also retried only about once a second instead of
  // every frame.
  m_routeReadAt = m_engine.time().unscaledTime;
  auto text = proc::ReadWholeFile(kRouteFile);
  if (!text) {
    if (!m_routeWarned) Log::Warning("device: {} cannot be read; the network counts as not reachable", kRouteFile);
    m_routeWarned = true;
    m_state.reachability = NetworkReachability::NotReachable;
    return;
  }
  m_state.reachability = proc::ParseRouteTable(*text);
}

NetworkReachability SystemInfo::internetReachability() const {
  if (m_reachabilityOverride) return *m_reachabilityOverride;
  return deviceState().reachability;
}

void SystemInfo::SetGraphicsDevice(const GraphicsDeviceInfo& info) {
  // Kept before the profile check, so reportedGraphicsDevice() tells the real renderer even when
  // m_values stays the phone's.
  m_reportedGraphics = info;
  if (m_profile) {
    Log::Debug("device: renderer reports {} ({}, {}); keeping the profile's {}", info.name, info.vendor, info.apiName,
               m_values.graphicsDeviceName);
    return;
  }
  m_values.graphicsDeviceName = info.name.empty() ? "unknown" : info.name;
  m_values.graphicsDeviceVendor = info.vendor.empty() ? "unknown" : info.vendor;
  m_values.graphicsApi = info.apiName.empty() ? "Null" : info.apiName;
  m_values.graphicsMemoryMB = info.memoryMB;
}

const DeviceState& SystemInfo::deviceState() const {
  ApplyDueChanges();
  return m_state;
}

void SystemInfo::ApplyDeviceChange(const DeviceChange& change) {
  // Overdue script entries go first; applied later, they could overwrite this change. Entries that
  // come due afterwards still apply on top of it.
  ApplyDueChanges();
  change.ApplyTo(m_state);
  Log::Debug("device: changed at {:.2f} s: {}", m_engine.time().unscaledTime, change.Describe());
}

Result<std::string> SystemInfo::ReadSystemFile(const std::string& path) const {
  if (m_profile) {
    if (path == "/proc/cpuinfo" && m_profile->android.cpuinfo) return *m_profile->android.cpuinfo;
    return MakeError(fmt::format("{}: cannot be read on '{}' ({})", path, m_profile->name, m_profile->file));
  }
  auto text = proc::ReadWholeFile(path);
  if (!text) return MakeError(fmt::format("{}: cannot be read", path));
  return *text;
}

// With 8 GB of RAM the budget is 2 GB; 2 GB would give 512 MB and is raised to 1 GB, and 32 GB
// would give 8 GB and is cut to 4 GB.
int64_t SystemInfo::DesktopHeapBudget(int64_t totalRamBytes) {
  // A desktop process has no fixed heap limit; a quarter of the RAM is what one game may fairly
  // hold before the machine starts to page, within bounds that keep tiny and huge machines sane.
  return std::clamp<int64_t>(totalRamBytes / 4, 1024 * kBytesPerMB, 4096 * kBytesPerMB);
}

std::optional<DeviceState> SystemInfo::ProbeMachineMemory() {
  auto meminfoText = proc::ReadWholeFile("/proc/meminfo");
  auto statmText = proc::ReadWholeFile("/proc/self/statm");
  // One missing source voids the whole result, so callers never get a half-filled state.
  if (!meminfoText || !statmText) return std::nullopt;
  auto meminfo = proc::ParseMeminfo(*meminfoText);
  auto residentPages = proc::ParseStatmResidentPages(*statmText);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (!meminfo || !residentPages || pageSize <= 0) return std::nullopt;
  DeviceState s;
  s.totalMem = meminfo->totalKB * 1024;
  s.availMem = meminfo->availableKB * 1024;
  s.heap.maxBytes = DesktopHeapBudget(s.totalMem);
  // statm counts pages, not bytes: 50000 resident pages of 4096 bytes make 204800000 bytes.
  s.heap.totalBytes = *residentPages * pageSize;
  s.heap.freeBytes = 0;
  return s;
}

DeviceValues SystemInfo::ProbeMachine() {
  DeviceValues v;
  if (auto text = proc::ReadWholeFile("/proc/meminfo"); text) {
    if (auto m = proc::ParseMeminfo(*text)) v.systemMemoryMB = static_cast<int>(m->totalKB / 1024);
    else Log::Warning("device: /proc/meminfo has no MemTotal line; asking the C library instead");
  }
  // Still zero when the file could not be read or had no usable total. The page count is widened
  // to 64 bits before multiplying, as long may have only 32.
  if (v.systemMemoryMB == 0) {
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) v.systemMemoryMB = static_cast<int>(static_cast<int64_t>(pages) * pageSize / kBytesPerMB);
  }
  proc::Cpuinfo cpu;
  if (auto text = proc::ReadWholeFile("/proc/cpuinfo"); text) cpu = proc::ParseCpuinfo(*text);
  else Log::Warning("device: /proc/cpuinfo cannot be read; the processor type is unknown");
  // hardware_concurrency() may return 0 when the count is unknown, so the result is held to at
  // least 1.
  v.processorCount = cpu.processorCount > 0 ? cpu.processorCount : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (!cpu.processorType.empty()) v.processorType = cpu.processorType;
  v.processorFrequencyMHz = cpu.frequencyMHz;
  // The top frequency beats the momentary "cpu MHz" where the kernel offers it.
  if (auto khz = proc::ReadWholeFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"); khz) {
    // The file holds kHz, so 3600000 becomes 3600 MHz. Text without a positive number leaves the
    // cpuinfo figure in place.
    long value = std::strtol(khz->c_str(), nullptr, 10);
    if (value > 0) v.processorFrequencyMHz = static_cast<int>(value / 1000);
  }
  return v;
}

}  // namespace fw
