#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"
#include "game/performance/memory_advisor.h"

/// The memory watchdog: one per run, kept across scene loads. Follows the advisor's state
/// changes and logs them; the device classifier reads the latest state and the advisor.
class CheckMemoryState : public fw::Component {
  FW_COMPONENT(CheckMemoryState)
 public:
  static inline fw::Ref<CheckMemoryState> Instance;

  /// Latest state; OK until the advisor reports otherwise.
  MemoryAdvisor::MemoryState _memorystate = MemoryAdvisor::MemoryState::OK;

  /// The sampler it listens to (set in the scene); null leaves the watchdog at OK.
  MemoryAdvisor* memoryAdvisor() const { return m_memoryAdvisor.Get(); }

  /// Asks the advisor for a fresh check and takes its state.
  void CheckMemory();
  /// True while the latest state is OK.
  bool IsEnoughMemory() const { return _memorystate == MemoryAdvisor::MemoryState::OK; }

  void OnMemoryStateChanged(MemoryAdvisor::MemoryState state, int64_t avlRamMB);

  static void Describe(fw::TypeBuilder<CheckMemoryState>& t);
  void Awake() override;
  void OnDestroy() override;

 private:
  fw::Ref<MemoryAdvisor> m_memoryAdvisor;
  MemoryAdvisor::MemoryStateChangedEvent::Token m_subscription = 0;
  bool m_isInstance = false;
};
