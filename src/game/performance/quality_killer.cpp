/*
 * Turns one reading of the device into five flags and, if any of them is set, into lowered engine
 * settings. StartUp drives it: ReadDevice stores the memory figure, RunTests sets the flags, and
 * IsWeak then picks RunReductionChain or quality level 1, unless the player chose a level. The
 * same routine then waits on the watchdog and ends with SetLowMemory, which ignores the toggles.
 * The order matters because the frame rate tier, the RAM test and the solver step all use
 * m_memoryMB, which is 0 until ReadDevice has run. OptimizeMemory stands apart and is called on
 * regained focus.
 */
#include "game/performance/quality_killer.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/device/android_bridge.h"
#include "engine/device/java_class.h"
#include "engine/device/java_exception.h"
#include "engine/device/java_object.h"
#include "engine/device/system_info.h"
#include "engine/physics/physics.h"
#include "engine/render/quality_settings.h"
#include "engine/render/shader.h"
#include "engine/setup/asset_memory.h"
#include "game/performance/check_memory_state.h"

FW_REGISTER_COMPONENT(QualityKiller)

namespace {

// Seconds per physics step. PlannedChain prints this same constant, which keeps the printed plan
// in line with what OptimizePhysicsFPS sets.
constexpr float kWeakPhysicsStep = 0.05f;
constexpr int kSolverIterationsAbove2GB = 6;
constexpr int kSolverIterationsUpTo2GB = 2;
constexpr int kLowSdkLevel = 28;
constexpr int64_t kManagedMemoryWarnMB = 200;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Looks the watchdog up on each call, so one that appears after start-up is still noticed by the
// wait in StartUp. With no watchdog the answer is OK and that wait simply goes on.
MemoryAdvisor::MemoryState WatchdogState() {
  CheckMemoryState* watchdog = CheckMemoryState::Instance.Get();
  return watchdog ? watchdog->_memorystate : MemoryAdvisor::MemoryState::OK;
}

// Level 0 is a valid choice; a negative level means the player chose none, and so does missing
// device information.
bool PlayerChoseQuality() {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  return info && info->requestedQualityLevel() >= 0;
}

}  // namespace

void QualityKiller::Describe(fw::TypeBuilder<QualityKiller>& t) {
  t.Field("blacklistDevice", &QualityKiller::blacklistDevice)
      .Field("ultraLowEndMode", &QualityKiller::ultraLowEndMode)
      .Field("limitPhysicsUpdates", &QualityKiller::limitPhysicsUpdates)
      .Field("lock30FPS", &QualityKiller::lock30FPS)
      .Field("enablePhysicsSolver", &QualityKiller::enablePhysicsSolver)
      .Field("enableQueuedFrames", &QualityKiller::enableQueuedFrames)
      .Field("disableShadows", &QualityKiller::disableShadows)
      .Field("reduceTextureResolution", &QualityKiller::reduceTextureResolution)
      .Field("disableMSAA", &QualityKiller::disableMSAA)
      .Field("preferLightweightGraphicsAPI", &QualityKiller::preferLightweightGraphicsAPI)
      .Field("convertToSimpleShaders", &QualityKiller::convertToSimpleShaders)
      .Field("materials", &QualityKiller::materials)
      .Field("applyQualitySetting", &QualityKiller::applyQualitySetting)
      .Field("enableSustainedPerformance", &QualityKiller::enableSustainedPerformance)
      .Field("simpleLitShader", &QualityKiller::simpleLitShader)
      .Method("OptimizeMemory", &QualityKiller::OptimizeMemory);
}

void QualityKiller::Awake() {
  // A later classifier runs beside the first; the first stays the one others read.
  if (!instance.IsValid()) instance = this;
}

void QualityKiller::Start() { StartRoutine(StartUp()); }

// The limits are inclusive and tested from the lowest up: 1500 MB gives 20, 1501 gives 25, 4096
// gives 40 and 5101 gives 60. A device without a reading has 0 MB and lands in the 20 fps tier.
int QualityKiller::FrameRateTier(int memoryMB) {
  if (memoryMB <= 1500) return 20;
  if (memoryMB <= 2500) return 25;
  if (memoryMB <= 3100) return 30;
  if (memoryMB <= 5100) return 40;
  return 60;
}

std::string QualityKiller::ClassificationLine() const {
  return fmt::format("[QUALITY KILLER] IsLowRam {} | IsBlackList {} | IsLowMemory {} | IsLowSDK {} || IsLowProcessorCount {}",
                     TrueFalse(m_lowRam), TrueFalse(m_targetDevice), TrueFalse(m_lowMemory), TrueFalse(m_lowSdk),
                     TrueFalse(m_lowProcessorCount));
}

// Reading comes first because the RAM test uses the stored figure. StartUp calls the two halves
// itself, so that it can set the frame rate between them.
void QualityKiller::Classify() {
  ReadDevice();
  RunTests();
}

void QualityKiller::ReadDevice() {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  // A memory figure of 0 lies below every limit, so a device without information later counts as
  // low on RAM and therefore as weak.
  m_memoryMB = info ? info->systemMemoryMB() : 0;
  if (!info) {
    fw::Log::Warning("[QUALITY KILLER] no device information: the device counts as having nothing");
    return;
  }
  fw::Log::Debug("[QUALITY KILLER]CPU: {} | Cores: {} | RAM: {} | Freq: {}MHz", info->processorType(),
                 info->processorCount(), m_memoryMB, info->processorFrequencyMHz());
  fw::Log::Debug("[QUALITY KILLER] GPU: {} | Vendor: {} | VRAM: {}MB | API: {}", info->graphicsDeviceName(),
                 info->graphicsDeviceVendor(), info->graphicsMemoryMB(), info->graphicsApi());
}

void QualityKiller::RunTests() {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  // The fallback of one core is below the limit of four, so missing device information sets this
  // flag too.
  int cores = info ? info->processorCount() : 1;
  // An assigned checker wins; only without one is the same object searched.
  BlacklistDeviceChecker* checker = blacklistDevice.Get();
  if (!checker) checker = GetComponent<BlacklistDeviceChecker>();
  if (checker) {
    m_targetDevice = checker->IsTargetDevice();
  } else {
    fw::Log::Warning("[QUALITY KILLER] {}: no BlacklistDeviceChecker set or beside it; no chip counts as listed",
                     gameObject()->name);
    m_targetDevice = false;
  }
  if (!CheckMemoryState::Instance.IsValid())
    fw::Log::Warning("[QUALITY KILLER] no memory watchdog (CheckMemoryState) in the run; memory counts as OK");
  // A snapshot: m_lowMemory keeps this answer even if the watchdog changes its state later. That
  // later change is caught by the wait in StartUp, not by this flag.
  MemoryAdvisor::MemoryState state = WatchdogState();
  // Negated because IsLow_SDK returns true for the newer levels. Dropping the negation would mark
  // those devices as weak and let the old ones through.
  m_lowSdk = !IsLow_SDK();
  // Inclusive: a device reporting 4096 or 4100 MB is low on RAM, one reporting 4101 is not.
  m_lowRam = m_memoryMB <= LowEndRAMThreshold;
  m_lowProcessorCount = cores < 4;
  m_lowMemory = state != MemoryAdvisor::MemoryState::OK;
}

fw::Routine QualityKiller::StartUp() {
  if (fw::Transform* root = transform().root()) root->gameObject()->dontDestroyOnLoad = true;
  // Asked once, so that the frame rate guess, the choice of branch and the closing log line all
  // follow the same answer.
  bool playerChose = PlayerChoseQuality();
  // Must precede LockFPS, which would otherwise work from 0 MB and choose 20 fps. A capable device
  // has more than 4100 MB, so its tier is 40 or 60, and no later step before SetLowMemory sets
  // another rate.
  ReadDevice();
  // A first guess from memory alone, before the verdict; the chain's last step may override it.
  if (!playerChose && (ultraLowEndMode || lock30FPS)) LockFPS();
  RunTests();
  fw::Log::Debug("{}", ClassificationLine());
  if (playerChose) {
    fw::Log::Debug("[QUALITY KILLER] quality level {} is the player's choice: the start-up reduction is left out",
                   fw::QualitySettings::GetQualityLevel());
  } else if (IsWeak()) {
    RunReductionChain();
  } else {
    SetQualitySetting(1, true);
  }
  if (!playerChose)
    fw::Log::Debug("[QUALITY KILLER] start: quality level {} on a {} device", fw::QualitySettings::GetQualityLevel(),
                   IsWeak() ? "weak" : "capable");
  // Players who chose their own level reach this wait too. If the watchdog has already left OK,
  // the condition is false on arrival and SetLowMemory follows the start-up choice, even on a
  // device the chain has just reduced.
  co_await fw::WaitWhile([] { return WatchdogState() == MemoryAdvisor::MemoryState::OK; });
  SetLowMemory();
}

// Each step passes through Runs, so ultraLowEndMode forces all of them whatever their toggles say.
// The quality level goes first so that the single settings after it have the last word over
// whatever the level brings. PlannedChain repeats this order and these toggles by hand; a step
// added, moved or removed here must change there as well.
void QualityKiller::RunReductionChain() {
  if (Runs(applyQualitySetting)) SetQualitySetting(0, true);
  if (Runs(enableSustainedPerformance)) ApplySustainedPerformance();
  if (Runs(limitPhysicsUpdates)) OptimizePhysicsFPS();
  if (Runs(enablePhysicsSolver)) OptimizePhysicsSolver();
  if (Runs(enableQueuedFrames)) OptimizeQueuedFrames();
  if (Runs(disableShadows)) DisableShadow();
  if (Runs(reduceTextureResolution)) OptimizeTextures();
  if (Runs(disableMSAA)) SetAntiAliasing();
  if (Runs(preferLightweightGraphicsAPI)) HandleGraphicsAPI();
  if (Runs(convertToSimpleShaders)) ConvertToLitShader();
  // Overrides the tier chosen at start: a weak device runs at 30 whatever its memory said.
  if (Runs(lock30FPS)) fw::QualitySettings::SetTargetFrameRate(30);
}

// Reports from the stored flags and memory figure, so Classify or StartUp must have run first.
// Before that the flags are false and the memory is 0, and the plan would describe a capable
// device in the 20 fps tier.
std::vector<std::string> QualityKiller::PlannedChain() const {
  std::vector<std::string> out;
  if (PlayerChoseQuality()) {
    out.push_back(fmt::format("quality level {} as the player chose; no reduction at start",
                              fw::QualitySettings::GetQualityLevel()));
    return out;
  }
  if (ultraLowEndMode || lock30FPS) out.push_back(fmt::format("at start: frame rate tier {} fps", FrameRateTier(m_memoryMB)));
  if (!IsWeak()) {
    out.push_back("capable: quality level 1");
    return out;
  }
  fw::SystemInfo* info = fw::SystemInfo::Current();
  std::string api = info ? info->graphicsApi() : "Null";
  // Lists switched-off steps too, marked as off, so the numbering stays the same for every set of
  // toggles. The width of two lines up 1 with 10.
  auto step = [&](int n, bool toggle, std::string what) {
    out.push_back(fmt::format("{:>2} {} {}", n, Runs(toggle) ? "runs:" : "off: ", what));
  };
  step(1, applyQualitySetting, "quality level 0");
  step(2, enableSustainedPerformance, "sustained performance mode");
  step(3, limitPhysicsUpdates, fmt::format("physics step {} s ({} steps a second)", kWeakPhysicsStep,
                                          static_cast<int>(std::lround(1.0 / kWeakPhysicsStep))));
  step(4, enablePhysicsSolver,
       fmt::format("solver iterations {}", m_memoryMB > 2048 ? kSolverIterationsAbove2GB : kSolverIterationsUpTo2GB));
  step(5, enableQueuedFrames, "at most 1 queued frame");
  step(6, disableShadows, "shadows off");
  step(7, reduceTextureResolution, "texture mip limit 3, mip streaming on, anisotropic filtering off");
  step(8, disableMSAA, "MSAA off");
  step(9, preferLightweightGraphicsAPI, api == "Vulkan" ? "Vulkan: shadows off" : fmt::format("{}: nothing to do", api));
  step(10, convertToSimpleShaders, fmt::format("{} listed materials to {}", materials.size(), simpleLitShader));
  step(11, lock30FPS, "30 fps");
  return out;
}

void QualityKiller::SetQualitySetting(int index, bool applyExpensiveChangings) {
  fw::QualitySettings::SetQualityLevel(index, applyExpensiveChangings);
}

// A JavaException is logged and goes no further, so a device that refuses the mode still gets the
// steps that follow in the chain.
void QualityKiller::ApplySustainedPerformance() {
  // Every handle is a local: each is released when this returns, a throw included.
  try {
    fw::JavaClass player(fw::AndroidBridge::kPlayerClass);
    fw::JavaObject activity = player.GetStatic<fw::JavaObject>("currentActivity");
    fw::JavaObject window = activity.Call<fw::JavaObject>("getWindow");
    window.Call("setSustainedPerformanceMode", true);
    window.Dispose();
    activity.Dispose();
    player.Dispose();
    fw::Log::Debug("[QualityKiller] Sustained Performance Mode enabled.");
  } catch (const fw::JavaException& e) {
    fw::Log::Warning("[QualityKiller] Failed to enable Sustained Performance: {}", e.message());
  }
}

void QualityKiller::OptimizePhysicsFPS() {
  engine().time().fixedDeltaTime = kWeakPhysicsStep;
  // Rounded because 0.05f is stored slightly above 0.05, which makes the quotient about
  // 19.9999997; a plain cast would log 19 instead of 20.
  fw::Log::Debug("[QUALITY KILLER]  Set Physics Frequence to {}",
                 static_cast<int>(std::lround(1.0 / engine().time().fixedDeltaTime)));
}

void QualityKiller::OptimizePhysicsSolver() {
  // Exactly 2048 MB falls in the lower branch and gets 2 iterations, while 2049 gets 6.
  // PlannedChain repeats this comparison, so the two must change together.
  if (m_memoryMB > 2048) {
    fw::Physics::SetDefaultSolverIterations(kSolverIterationsAbove2GB);
  } else {
    fw::Physics::SetDefaultSolverIterations(kSolverIterationsUpTo2GB);
    fw::Log::Debug("[QUALITY KILLER]  Set Physics Solver Iteration to {}", kSolverIterationsUpTo2GB);
  }
}

void QualityKiller::OptimizeQueuedFrames() {
  fw::QualitySettings::SetMaxQueuedFrames(1);
  fw::Log::Debug("[QUALITY KILLER]  Set Max Queue Frame to 1");
}

void QualityKiller::DisableShadow() { fw::QualitySettings::SetShadows(fw::ShadowQuality::Disable); }

void QualityKiller::OptimizeTextures() {
  fw::QualitySettings::SetGlobalTextureMipmapLimit(3);
  fw::QualitySettings::SetStreamingMipmapsActive(true);
  fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::Disable);
}

void QualityKiller::SetAntiAliasing() { fw::QualitySettings::SetAntiAliasing(0); }

// Leaves the graphics API itself as it is. On Vulkan it turns shadows off, even when the
// disableShadows toggle has kept the earlier step from doing so.
void QualityKiller::HandleGraphicsAPI() {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  if (info && info->graphicsApi() == "Vulkan") fw::QualitySettings::SetShadows(fw::ShadowQuality::Disable);
}

// An empty list returns before the lookup, so a scene without listed materials gets no warning
// about a missing shader. The shader is found before the loop, so a failed lookup leaves every
// material as it was; empty entries in the list are skipped.
void QualityKiller::ConvertToLitShader() {
  if (materials.empty()) return;
  const fw::Shader* lit = fw::Shader::Find(simpleLitShader);
  if (!lit) {
    fw::Log::Warning("[QUALITY KILLER] lit shader '{}' not found: the render pipeline must be installed and active; "
                     "the materials keep their shaders",
                     simpleLitShader);
    return;
  }
  for (const fw::MaterialPtr& material : materials) {
    if (!material) continue;
    material->SetShader(lit);
    fw::Log::Debug("Converted {} to {}", material->name, lit->name());
  }
}

void QualityKiller::LockFPS() {
  fw::QualitySettings::SetTargetFrameRate(FrameRateTier(m_memoryMB));
  fw::Log::Debug("[QualityKiller] FPS capped at {}", fw::QualitySettings::targetFrameRate());
}

// True for levels above 28, which is the opposite of m_lowSdk: 28 returns false and marks the
// device as low, 29 returns true and does not. The advisor's figure wins whenever there is an
// advisor, even while _sdkVer still has its initial 0, which counts as low. That is why the
// advisor should have sampled before RunTests asks.
bool QualityKiller::IsLow_SDK() const {
  CheckMemoryState* watchdog = CheckMemoryState::Instance.Get();
  MemoryAdvisor* advisor = watchdog ? watchdog->memoryAdvisor() : nullptr;
  int sdk = 0;
  if (advisor) {
    sdk = advisor->_sdkVer;
  } else if (fw::SystemInfo* info = fw::SystemInfo::Current(); info && info->isAndroid()) {
    // Without the advisor the level comes straight from the phone.
    sdk = info->profile()->android.sdkInt;
  } else {
    sdk = fw::AndroidBridge::kDesktopSdkLevel;
  }
  return sdk > kLowSdkLevel;
}

// Applies the chain's steps without asking Runs, so a step switched off by its toggle happens here
// all the same, and a level chosen by the player drops to 0. The solver step still uses the memory
// read at start: a device with 8000 MB gets 6 iterations, and its frame rate goes from 60 to 30.
// Steps the chain has already done are set again to the same values.
void QualityKiller::SetLowMemory() {
  // Once in the component's life: the routine that calls it ends right after.
  if (m_lowMemoryApplied) return;
  m_lowMemoryApplied = true;
  fw::Log::Debug("[QUALITY KILLER] Low Memory Triggered on High End Device, Triggered Low Quality");
  SetQualitySetting(0, true);
  ApplySustainedPerformance();
  OptimizePhysicsFPS();
  OptimizePhysicsSolver();
  OptimizeQueuedFrames();
  fw::QualitySettings::SetShadows(fw::ShadowQuality::Disable);
  OptimizeTextures();
  fw::QualitySettings::SetAntiAliasing(0);
  HandleGraphicsAPI();
  ConvertToLitShader();
  fw::QualitySettings::SetTargetFrameRate(30);
}

void QualityKiller::CleanUp() {
  fw::AssetMemory freed = fw::UnloadUnusedAssets(engine());
  fw::Log::Debug("[QUALITY KILLER] unloaded unused assets: {}", freed.Describe());
}

void QualityKiller::OptimizeMemory() {
  CleanUp();
  // A replacement function changes only the measured figure; CleanUp still unloads from the real
  // engine. The measurement comes after the first unload, so it counts what is still held.
  int64_t bytes = managedMemoryBytes ? managedMemoryBytes() : fw::MeasureAssetMemory(engine()).total();
  int64_t managedMB = bytes / (1024 * 1024);
  fw::SystemInfo* info = fw::SystemInfo::Current();
  fw::Log::Debug("[QUALITY KILLER] Managed Memory: {} MB | VRAM Budget: {} MB", managedMB,
                 info ? info->graphicsMemoryMB() : 0);
  // The division above drops the fraction, so 200.9 MB counts as 200 and passes, while 201 MB
  // triggers one more unload. There is no loop: the size is not measured again afterwards.
  if (managedMB > kManagedMemoryWarnMB) {
    fw::Log::Warning("[QUALITY KILLER] High managed memory detected: {} MB. Running extra cleanup...", managedMB);
    CleanUp();
  }
}

void QualityKiller::OnApplicationFocus(bool focused) {
  if (!focused) return;
  // Asks for the memory afresh because m_memoryMB is 0 until start-up has read it, and 0 would
  // pass as a small device. Here missing information means that nothing is freed, unlike in
  // RunTests, where it counts as weak.
  fw::SystemInfo* info = fw::SystemInfo::Current();
  if (info && info->systemMemoryMB() <= LowEndRAMThreshold) OptimizeMemory();
}
