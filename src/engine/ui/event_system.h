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

  /// Routes this frame's touches, then the navigation keys.
  void Process(const Input& input, double realtime);

  /// Keys and pads work the buttons a finger would: the arrow keys, the d-pad or the left stick
  /// move a visible focus to the nearest button on screen that way (one a finger could reach:
  /// a panel over a button hides it), Return, keypad Enter or the pad's A press it. The game
  /// switches this off while the arrow keys ride; off, the keys do nothing and the focus goes.
  bool navigationEnabled = true;
  /// The focused control, or null. A touch or click anywhere drops the focus.
  GameObject* focused() const { return m_focus.Get(); }
  void SetFocus(GameObject* go) { m_focus = Ref<GameObject>(go); }
  /// True when this frame's submit key pressed the focused control (the game then leaves that
  /// key press alone).
  bool submittedThisFrame() const { return m_submitted; }

  /// True if the finger is over a UI raycast target this frame (-1: any finger, or the mouse
  /// when no finger is down). Game input checks it to leave touches on buttons alone.
  bool IsPointerOverUI(int fingerId = -1) const;
  /// The object under the finger this frame, or null.
  GameObject* PointerTarget(int fingerId) const;

  /// A layer drawn over the UI that takes presses (the log console) asks here: while any
  /// taker says so, a touch that begins is the layer's, not the UI's. The id is for
  /// RemovePressTaker; main thread.
  int AddPressTaker(std::function<bool()> takesPress);
  void RemovePressTaker(int id);

 private:
  struct Pointer {
    PointerEventData data;
    bool eligibleForClick = false;
  };
  struct Candidate {
    GameObject* object = nullptr;
    glm::vec2 center{0.0f};
  };
  // The buttons the keys may focus now: active, interactable, navigable and the topmost target
  // at their centre.
  std::vector<Candidate> Candidates() const;
  void Navigate(const Input& input);

  Pointer* Find(int fingerId);
  const Pointer* Find(int fingerId) const;

  UiSystem& m_ui;
  std::vector<Pointer> m_pointers;
  std::vector<std::pair<int, Ref<GameObject>>> m_over;
  bool m_mouseOver = false;
  Ref<GameObject> m_focus;
  bool m_submitted = false;
  int m_stickDirection = -1;  // the left stick's last direction (0-3), -1 when centred
  std::vector<std::pair<int, std::function<bool()>>> m_pressTakers;
  int m_lastPressTaker = 0;
};

}  // namespace fw::ui
