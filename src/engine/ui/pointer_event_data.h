#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace fw::ui {

/// What a UI handler learns about the pointer (a finger, or the mouse standing in for one).
struct PointerEventData {
  /// The touch's fingerId.
  int pointerId = 0;
  /// Pixels, bottom-left origin.
  glm::vec2 position{0.0f};
  /// Movement since the previous frame, pixels.
  glm::vec2 delta{0.0f};
  /// Where the pointer went down.
  glm::vec2 pressPosition{0.0f};
  /// Real seconds since the pointer went down.
  double pressTime = 0;
  bool dragging = false;
  /// Handlers of OnInitializePotentialDrag may clear it to drag from the first pixel.
  bool useDragThreshold = true;
  /// The object the pointer is over now (topmost raycast target), or empty.
  Ref<GameObject> pointerCurrentRaycast;
  /// The object that took the press (down or click handler), or empty.
  Ref<GameObject> pointerPress;
  /// The object that receives drag events, or empty.
  Ref<GameObject> pointerDrag;
  /// A handler may mark the event used; the event system does not look at it.
  bool used = false;
};

}  // namespace fw::ui
