#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/pointer_handlers.h"

/// Decides at start whether the debug log is written, and opens the in-game log console when a
/// tester asks for it (the hidden long press of DebugHandler).
class DebugManager : public fw::Component {
  FW_COMPONENT(DebugManager)
 public:
  enum class Behaviour { Normal = 0, Release = 1, Development = 2 };

  float HoldDuration = 3.0f;
  /// Prefab of the in-game log console; empty: none is created.
  std::string _debugConsole;
  Behaviour _behaviour = Behaviour::Normal;

  static void Describe(fw::TypeBuilder<DebugManager>& t);

  bool IsDebugging() const { return m_isDebugging; }
  void BeginDebugging();
  void Awake() override;

  int consolesCreated() const { return m_consoles; }

 private:
  bool m_isDebugging = false;
  int m_consoles = 0;
};

/// Sits on a screen element; holding it for the manager's HoldDuration of real time begins
/// debugging, also while the game's time is stopped.
class DebugHandler : public fw::Component, public fw::ui::IPointerDownHandler, public fw::ui::IPointerUpHandler {
  FW_COMPONENT(DebugHandler)
 public:
  static void Describe(fw::TypeBuilder<DebugHandler>& t);
  void Awake() override;
  void Update() override;
  void OnPointerDown();
  void OnPointerUp();
  void OnPointerDown(fw::ui::PointerEventData&) override { OnPointerDown(); }
  void OnPointerUp(fw::ui::PointerEventData&) override { OnPointerUp(); }

  float pressDuration() const { return _pressDuration; }

 private:
  fw::Ref<DebugManager> _debugManager;
  bool _isPressed = false;
  float _pressDuration = 0;
};
