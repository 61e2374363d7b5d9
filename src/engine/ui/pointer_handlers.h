#pragma once
#include "engine/ui/pointer_event_data.h"

namespace fw::ui {

// The pointer events a component can take: derive from the interfaces you need next to
// fw::Component. The event system sends an event to every active and enabled component of the
// receiving object that implements it. The receiver is found from the topmost raycast target
// under the pointer, walking up its parents to the first object that handles the event, so a
// label inside a button does not swallow the button's clicks.

/// The pointer went down on this object.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};

/// The pointer that went down on this object came up (anywhere, or was cancelled).
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};

/// The pointer went down and came up on this object, and no drag of another object took it.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};

/// A press on this object might become a drag; clear e.useDragThreshold to start at once.
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};

/// The pointer moved past the drag threshold (EventSystem::pixelDragThreshold).
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};

/// Every frame the dragging pointer moves; e.delta is the movement since the last frame.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};

/// The dragging pointer came up.
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace fw::ui
