/*
 * Decides whether the device counts as too weak by looking for list entries inside three
 * descriptor strings. IsTargetDevice gathers the CPU, GPU and chipset texts first, each getter
 * supplying a substitute when its source gives nothing, then runs the list tests and logs the
 * outcome. No result is kept between calls, so each call reads the descriptors afresh.
 */
#include "game/performance/blacklist_device_checker.h"

#include <algorithm>
#include <string_view>

#include "engine/core/log.h"
#include "engine/device/java_class.h"
#include "engine/device/java_exception.h"
#include "engine/device/system_info.h"
#include "engine/render/software_rasterizer.h"

FW_REGISTER_COMPONENT(BlacklistDeviceChecker)

namespace {

constexpr int kGlRenderer = 0x1F01;

// Folds only ASCII A to Z, so the result does not depend on the locale and UTF-8 bytes pass
// through unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

// Lowers both sides before the substring search: "Mali-G52 MC2" becomes "mali-g52 mc2", which
// contains the entry "mali-g52". An empty list never matches, but an empty entry would match any
// text.
bool ContainsAnyLower(const std::string& text, const std::vector<std::string>& entries) {
  std::string lower = Lower(text);
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& e) { return lower.find(Lower(e)) != std::string::npos; });
}

std::vector<std::string> SoftwareGpuEntries() {
  std::vector<std::string> out;
  for (std::string_view name : fw::SoftwareRasterizerNames()) out.emplace_back(name);
  return out;
}

}  // namespace

// softwareGPUs is const, so the engine's names have to be copied in here, in the initialiser list.
BlacklistDeviceChecker::BlacklistDeviceChecker() : softwareGPUs(SoftwareGpuEntries()) {}

void BlacklistDeviceChecker::Describe(fw::TypeBuilder<BlacklistDeviceChecker>&) {}

std::string BlacklistDeviceChecker::GetCPUInfo() {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  if (!info) return "unknown";
  auto text = info->ReadSystemFile("/proc/cpuinfo");
  if (text && !text.value().empty()) return text.value();
  // error() is read only when the read itself failed; an empty file still holds a value and gets
  // its own wording.
  fw::Log::Debug("[Blacklist] {}; the processor type stands for the CPU",
                 text ? std::string("/proc/cpuinfo is empty") : text.error());
  return info->processorType();
}

std::string BlacklistDeviceChecker::GetGPUInfo() {
  std::string renderer;
  try {
    fw::JavaClass gles("android.opengl.GLES20");
    renderer = gles.CallStatic<std::string>("glGetString", kGlRenderer);
  } catch (const fw::JavaException& e) {
    // Execution carries on with renderer still empty, so an exception and an empty answer share
    // the fallback below.
    fw::Log::Debug("[Blacklist] GL_RENDERER: {}", e.what());
  }
  if (!renderer.empty()) return renderer;
  fw::SystemInfo* info = fw::SystemInfo::Current();
  fw::Log::Debug("[Blacklist] GL_RENDERER gave nothing; the graphics device name stands for the GPU");
  return info ? info->graphicsDeviceName() : "unknown";
}

std::string BlacklistDeviceChecker::GetSoCName() {
  try {
    fw::JavaClass build("android.os.Build");
    std::string hardware = build.GetStatic<std::string>("HARDWARE");
    std::string board = build.GetStatic<std::string>("BOARD");
    // Built only when both reads succeed; if either throws, the whole name becomes "Unknown",
    // which no chipset entry matches.
    return hardware + " / " + board;
  } catch (const fw::JavaException& e) {
    fw::Log::Debug("[Blacklist] android.os.Build: {}", e.what());
    return "Unknown";
  }
}

bool BlacklistDeviceChecker::IsBadCPU(const std::string& cpu) const {
  // The kernel spells the cores one way; a lower-case mention is some other text.
  return std::any_of(badCPUs.begin(), badCPUs.end(), [&](const std::string& e) { return cpu.find(e) != std::string::npos; });
}

bool BlacklistDeviceChecker::IsBadGPU(const std::string& gpu) const {
  return ContainsAnyLower(gpu, badGPUs) || ContainsAnyLower(gpu, softwareGPUs);
}

bool BlacklistDeviceChecker::IsBadSoC(const std::string& soc) const { return ContainsAnyLower(soc, badSoCs); }

bool BlacklistDeviceChecker::IsTargetDevice() {
  std::string cpu = GetCPUInfo();
  std::string gpu = GetGPUInfo();
  std::string soc = GetSoCName();
  bool badCpu = IsBadCPU(cpu);
  // Skipping the chipset test cannot change the verdict, because a bad CPU already makes target
  // true.
  bool badSoc = !badCpu && IsBadSoC(soc);
  bool badGpu = IsBadGPU(gpu);
  bool target = badCpu || badSoc || badGpu;
  if (target)
    fw::Log::Warning("Weak chip found → CPU: {} | GPU: {} | SoC: {}", cpu, gpu, soc);
  else
    fw::Log::Debug("Yehi nai ha → CPU: {} | GPU: {} | SoC: {}", cpu, gpu, soc);
  return target;
}
