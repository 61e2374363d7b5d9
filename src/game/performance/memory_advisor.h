#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/device/java_class.h"
#include "engine/device/java_object.h"

/// Samples the runtime heap and the device's free RAM every 5 s of game time and sorts the
/// result into three states; raises a static event on every change. On a phone (a device
/// profile) the figures come through the Android bridge; on the plain desktop from this machine
/// and process (see the architecture notes for what "heap" means there).
class MemoryAdvisor : public fw::Component {
  FW_COMPONENT(MemoryAdvisor)
 public:
  enum class MemoryState : int32_t { OK = 0, ApproachingLimit = 1, Critical = 2 };
  /// The new state and the available RAM in MB.
  using MemoryStateChanged = std::function<void(MemoryState state, int64_t avlRamMB)>;

  /// A static event: handlers added with Add, removed by the token Add returned. Handlers may
  /// add or remove during a raise; a handler removed there is not called for it.
  class MemoryStateChangedEvent {
   public:
    using Token = uint64_t;
    Token Add(MemoryStateChanged handler);
    void Remove(Token token);
    void Raise(MemoryState state, int64_t avlRamMB) const;
    size_t handlerCount() const { return m_handlers.size(); }
    void Clear() { m_handlers.clear(); }

   private:
    struct Entry {
      Token token;
      MemoryStateChanged fn;
    };
    std::vector<Entry> m_handlers;
    Token m_next = 1;
  };

  static MemoryStateChangedEvent onMemoryStateChanged;
  static constexpr double CRITICAL_HEAP = 0.2;
  static constexpr int64_t CRITICAL_RAM_MB = 400;
  static constexpr double NEAR_CRITICAL_HEAP = 0.3;
  static constexpr int64_t NEAR_CRITICAL_RAM_MB = 500;
  /// Game seconds between checks.
  static constexpr float kCheckIntervalSeconds = 5.0f;

  MemoryState memoryState = MemoryState::OK;
  bool isAwakeDone = false;

  fw::JavaObject objRuntime;
  fw::JavaObject currentActivity;
  fw::JavaObject systemService;
  fw::JavaObject memoryInfo;

  int _sdkVer = 0;
  int64_t _maxHeap = 0;
  int64_t _totalMemory = 0;
  int64_t _freeMemory = 0;
  int64_t _usedMemory = 0;
  double _availableHeapPercentage = 0;
  int64_t _maxRam = 0;
  int64_t _avlRam = 0;
  int64_t _avlRamMb = 0;
  int64_t _usedRamInBytes = 0;
  double _availableRamInPercentage = 0;

  /// Samples and classifies now; logs the check and, on a change, raises the event.
  void CalculateMemoryState();

  /// The thresholds alone: available RAM in MB and the free-heap fraction (0 to 1).
  static MemoryState Classify(int64_t avlRamMb, double freeHeapFraction);
  static const char* StateName(MemoryState state);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool SampleAndroid();
  bool SampleDesktop();
  void ReleaseHandles();
  void RepeatCheck();

  std::optional<fw::JavaClass> m_clsRuntime;
  std::optional<fw::JavaClass> m_clsPlayer;
  bool m_desktop = false;  // no Android: this machine's figures

 public:
  static void Describe(fw::TypeBuilder<MemoryAdvisor>& t);
};
