#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/pointer_event_data.h"

namespace fw {
class Input;
class UiSystem;
}  // namespace fw

namespace fw::ui {

/// Turns the frame's touches into pointer events for the UI: down and up, click (down and up on
/// the same object), and drag begin / drag / drag end with the frame's movement. Each event
/// goes to the topmost raycast target under the pointer (inactive objects, disabled graphics,
/// graphics with raycastTarget off and subtrees under a CanvasGroup that does not block
/// raycasts are passed through), and from there up the parents to the first object with a
/// component that handles it (see pointer_handlers.h). Runs in the UI system's BeginFrame,
/// before the components' updates. Main thread only.
class EventSystem {
 public:
  explicit EventSystem(UiSystem& ui) : m_ui(ui) {}

  /// Pixels a pointer must move from where it went down before a drag begins.
  float pixelDragThreshold = 10.0f;

  /// The event system of the current engine's UI system, or null.
  static EventSystem* current();

  /// Routes this frame's touches.
  void Process(const Input& input, double realtime);

  /// True if the finger is over a UI raycast target this frame (-1: any finger, or the mouse
  /// when no finger is down). Game input checks it to leave touches on buttons alone.
  bool IsPointerOverUI(int fingerId = -1) const;
  /// The object under the finger this frame, or null.
  GameObject* PointerTarget(int fingerId) const;

 private:
  struct Pointer {
    PointerEventData data;
    bool eligibleForClick = false;
  };
  Pointer* Find(int fingerId);
  const Pointer* Find(int fingerId) const;

  UiSystem& m_ui;
  std::vector<Pointer> m_pointers;
  std::vector<std::pair<int, Ref<GameObject>>> m_over;
  bool m_mouseOver = false;
};

}  // namespace fw::ui
