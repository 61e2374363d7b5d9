#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "engine/render/material.h"
#include "game/performance/blacklist_device_checker.h"

/// The device classifier. From its first frame it reads the device once, decides whether it is
/// weak (memory, processor count, chip lists, the memory watchdog's state, the Android level)
/// and either lowers the engine's quality in a fixed order of steps or gives it the medium
/// level; then it waits for the memory watchdog to leave OK and, the first time it does,
/// lowers everything at once whatever the toggles say. Lives in the boot scene and survives
/// scene loads; other screens read its verdict through `instance`.
///
/// A quality level the player chose (--quality, the player's settings) wins over the start-up
/// choice: the device is still classified and logged, but the frame-rate tiers, the reduction
/// chain and the medium level are left out. Memory pressure is not a matter of taste: the late
/// reaction runs all the same.
///
/// Whenever the game regains focus on a device with at most 4100 MB it frees what the engine's
/// asset caches hold for nobody (OptimizeMemory). Main thread.
class QualityKiller : public fw::Component {
  FW_COMPONENT(QualityKiller)
 public:
  /// The first classifier created; never cleared (a destroyed one reads empty).
  static inline fw::Ref<QualityKiller> instance;

  fw::Ref<BlacklistDeviceChecker> blacklistDevice;
  bool ultraLowEndMode = false;
  bool limitPhysicsUpdates = true;
  bool lock30FPS = true;
  bool enablePhysicsSolver = true;
  bool enableQueuedFrames = true;
  bool disableShadows = true;
  bool reduceTextureResolution = true;
  bool disableMSAA = true;
  bool preferLightweightGraphicsAPI = true;
  bool convertToSimpleShaders = true;
  std::vector<fw::MaterialPtr> materials;
  bool applyQualitySetting = true;
  bool enableSustainedPerformance = true;
  /// The engine's cheapest lit program, which the listed materials switch to.
  std::string simpleLitShader = "SimpleLit";

  static constexpr int LowEndRAMThreshold = 4100;

  bool IsPLowProcessorCount() const { return m_lowProcessorCount; }
  bool IsLowRam() const { return m_lowRam; }
  bool IsTargetDevice() const { return m_targetDevice; }
  bool IsLowMemory() const { return m_lowMemory; }
  bool IsLowSDK() const { return m_lowSdk; }

  /// Frees managed memory and unused assets, and logs the managed size ("managed memory" is
  /// what the engine's asset caches hold in main memory: parsed documents, decoded images,
  /// mesh data and sound clips).
  void OptimizeMemory();

  /// Where OptimizeMemory reads the managed size, in bytes; the engine's asset caches unless
  /// replaced (tests).
  std::function<int64_t()> managedMemoryBytes;

  /// The frame rate LockFPS gives a device with this much memory (MB).
  static int FrameRateTier(int memoryMB);

  /// The classification line as the start-up routine logs it.
  std::string ClassificationLine() const;
  /// Classifies the device as the start-up routine does (its steps 2 to 7, logs included) and
  /// changes nothing else; for --print-device.
  void Classify();
  /// What the reduction chain would do on this device with these toggles, one step a line; for
  /// --print-device.
  std::vector<std::string> PlannedChain() const;
  bool IsWeak() const { return m_lowRam || m_targetDevice || m_lowMemory || m_lowSdk || m_lowProcessorCount; }

  static void Describe(fw::TypeBuilder<QualityKiller>& t);
  void Awake() override;
  void Start() override;
  void OnApplicationFocus(bool focused) override;

 private:
  fw::Routine StartUp();
  void ReadDevice();
  void RunTests();
  void RunReductionChain();
  bool Runs(bool toggle) const { return ultraLowEndMode || toggle; }

  void SetQualitySetting(int index, bool applyExpensiveChangings);
  void ApplySustainedPerformance();
  void OptimizePhysicsFPS();
  void OptimizePhysicsSolver();
  void OptimizeQueuedFrames();
  void DisableShadow();
  void OptimizeTextures();
  void SetAntiAliasing();
  void HandleGraphicsAPI();
  void ConvertToLitShader();
  void LockFPS();
  bool IsLow_SDK() const;
  void SetLowMemory();
  void CleanUp();

  int m_memoryMB = 0;  // read once at start-up; every memory test of the routine uses it
  bool m_lowProcessorCount = false;
  bool m_lowRam = false;
  bool m_targetDevice = false;
  bool m_lowMemory = false;
  bool m_lowSdk = false;
  bool m_lowMemoryApplied = false;
};
