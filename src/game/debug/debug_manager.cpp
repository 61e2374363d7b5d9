/*
 * Switches debug logging on or off when a scene starts and lets a long press switch it on later.
 * DebugManager decides in Awake and does the work in BeginDebugging. DebugHandler looks up its
 * manager among its parents, times the press in Update and calls the same BeginDebugging.
 */
#include "game/debug/debug_manager.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/debug/log_console.h"
#include "engine/scene/scene_manager.h"

void DebugManager::Describe(fw::TypeBuilder<DebugManager>& t) {
  t.Field("HoldDuration", &DebugManager::HoldDuration)
      .Field("_debugConsole", &DebugManager::_debugConsole)
      .Field("_behaviour", &DebugManager::_behaviour)
      .Method("BeginDebugging", &DebugManager::BeginDebugging);
}
FW_REGISTER_COMPONENT(DebugManager)

void DebugManager::Awake() {
  // Every scene has a gate of its own. A console kept from an earlier scene means a tester began
  // debugging in this run: this gate neither switches the log off again nor opens another.
  if (engine().world().FindObjectOfType<fw::LogConsole>(true)) {
    // Marking this gate as already debugging also stops DebugHandler from starting a second
    // console.
    m_isDebugging = true;
    return;
  }
  switch (_behaviour) {
    case Behaviour::Development: BeginDebugging(); break;
    case Behaviour::Release: fw::Log::SetDebugEnabled(false); break;
    case Behaviour::Normal:
      if (engine().settings().developmentBuild)
        BeginDebugging();
      else
        fw::Log::SetDebugEnabled(false);
      break;
  }
}

// The log is switched on even when no console prefab is named or its creation fails, so the output
// does not depend on the console.
void DebugManager::BeginDebugging() {
  if (!_debugConsole.empty()) {
    auto console = engine().scenes().loader().InstantiatePrefab(_debugConsole);
    if (console) {
      // Keeps the console through scene loads, which is how the next scene's Awake finds it.
      console.value()->dontDestroyOnLoad = true;
      ++m_consoles;
    } else {
      fw::Log::Warning("debug console {}: {}", _debugConsole, console.error());
    }
  }
  fw::Log::SetDebugEnabled(true);
  m_isDebugging = true;
}

void DebugHandler::Describe(fw::TypeBuilder<DebugHandler>& t) {
  t.Method("OnPointerDown", &DebugHandler::OnPointerDown).Method("OnPointerUp", &DebugHandler::OnPointerUp);
}
FW_REGISTER_COMPONENT(DebugHandler)

void DebugHandler::Awake() { _debugManager = gameObject()->GetComponentInParent<DebugManager>(); }

void DebugHandler::OnPointerDown() {
  // Each press counts from zero, so short taps never add up to a hold.
  _pressDuration = 0;
  _isPressed = true;
}

void DebugHandler::OnPointerUp() {
  _pressDuration = 0;
  _isPressed = false;
}

void DebugHandler::Update() {
  if (!_isPressed) return;
  _pressDuration += engine().time().unscaledDeltaTime;
  DebugManager* manager = _debugManager.Get();
  // With a HoldDuration of 3, the first frame at or past 3 seconds triggers. IsDebugging then
  // blocks the later frames of the same press.
  if (manager && !manager->IsDebugging() && _pressDuration >= manager->HoldDuration) manager->BeginDebugging();
}
