/*
 * Holds the latest memory state across scenes and logs its changes. The first component to awake
 * claims Instance and, if it has an advisor, subscribes to the advisors' static event; a later
 * duplicate destroys its own object. State arrives by push through OnMemoryStateChanged or by pull
 * through CheckMemory, and both write _memorystate.
 */
#include "game/performance/check_memory_state.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_info_refs.h"
#include "engine/core/world.h"

FW_REGISTER_COMPONENT(CheckMemoryState)

void CheckMemoryState::Describe(fw::TypeBuilder<CheckMemoryState>& t) {
  t.Field("memoryAdvisor", &CheckMemoryState::m_memoryAdvisor);
  t.Method("CheckMemory", &CheckMemoryState::CheckMemory);
}

void CheckMemoryState::Awake() {
  if (Instance.IsValid()) {
    gameObject()->world().Destroy(gameObject());
    return;
  }
  Instance = this;
  m_isInstance = true;
  gameObject()->dontDestroyOnLoad = true;
  // The event is static, so the reference only decides whether to subscribe, not which advisor is
  // heard.
  if (MemoryAdvisor* advisor = memoryAdvisor()) {
    (void)advisor;
    // The handler captures a reference instead of a bare this, and checks it on each call.
    fw::Ref<CheckMemoryState> self(this);
    m_subscription = MemoryAdvisor::onMemoryStateChanged.Add([self](MemoryAdvisor::MemoryState state, int64_t avlRamMB) {
      if (CheckMemoryState* watchdog = self.Get()) watchdog->OnMemoryStateChanged(state, avlRamMB);
    });
  }
}

void CheckMemoryState::OnDestroy() {
  if (m_subscription != 0) MemoryAdvisor::onMemoryStateChanged.Remove(m_subscription);
  m_subscription = 0;
  // A duplicate never set m_isInstance, so its destruction leaves the survivor's claim alone.
  if (m_isInstance && Instance.Get() == this) Instance.Reset();
}

void CheckMemoryState::OnMemoryStateChanged(MemoryAdvisor::MemoryState state, int64_t avlRamMB) {
  _memorystate = state;
  fw::Log::Debug("[CheckMemoryState] Memory state changed: {}, Available RAM: {} MB", MemoryAdvisor::StateName(state), avlRamMB);
  switch (state) {
    case MemoryAdvisor::MemoryState::OK: fw::Log::Debug("\u2705 Memory is OK. Available RAM: {} MB", avlRamMB); break;
    case MemoryAdvisor::MemoryState::ApproachingLimit:
      fw::Log::Warning("\u26a0\ufe0f Memory is getting low! Available RAM: {} MB", avlRamMB);
      break;
    case MemoryAdvisor::MemoryState::Critical:
      fw::Log::Error("\U0001F6A8 CRITICAL MEMORY WARNING! Only {} MB available!", avlRamMB);
      break;
  }
}

void CheckMemoryState::CheckMemory() {
  MemoryAdvisor* advisor = memoryAdvisor();
  if (!advisor) return;
  advisor->CalculateMemoryState();
  // The event fires only on a change, so the state is also copied here for when nothing changed.
  _memorystate = advisor->memoryState;
  fw::Log::Debug("[CheckMemoryState] Checked memory: {}", MemoryAdvisor::StateName(_memorystate));
}
