#pragma once
#include <array>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/ui_frame.h"

namespace fw {
class Transform;
}

namespace fw::ui {

/// Layout of a UI element inside its parent's rectangle: the anchors are fractions of the
/// parent rectangle (equal anchors pin a point, different ones stretch), the pivot is the
/// fraction of this rectangle that sits at the anchored position, and sizeDelta is the size
/// beyond what the anchors span. Canvas units throughout (pixels divided by the canvas scale).
///
/// The object's Transform stays meaningful: its local rotation (about z) and scale turn and
/// scale the element about its pivot, and its local position mirrors the pivot's position
/// relative to the parent's pivot, so moving either the Transform or anchoredPosition moves
/// the element. Scene files give "anchoredPosition"; an object's "position" is overwritten by
/// it on the first layout.
class RectTransform final : public Component {
  FW_COMPONENT(RectTransform)
 public:
  enum class Axis { Horizontal, Vertical };

  static void Describe(TypeBuilder<RectTransform>& t);

  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 sizeDelta{100.0f};

  /// The pivot's offset from the anchor reference point.
  glm::vec2 anchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 p);
  void SetSizeDelta(glm::vec2 s) { sizeDelta = s; }
  /// Makes the rectangle this size along an axis, keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  /// Pins both anchors to one point (a fixed-size element).
  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }

  /// The pivot's position relative to the parent's pivot, canvas units (Transform local x, y).
  glm::vec2 localPosition() const;
  void SetLocalPosition(glm::vec2 p);

  /// This element's rectangle, origin at its pivot, computed now from the parents.
  UiRect rect() const;
  /// Rectangle and screen mapping, computed now from the parents.
  UiFrame frame() const;
  /// Screen corners: bottom-left, top-left, top-right, bottom-right.
  std::array<glm::vec2, 4> GetScreenCorners() const;
  bool ContainsScreenPoint(glm::vec2 screenPoint) const;

  /// The frame of this element given its parent's.
  UiFrame ComputeFrame(const UiFrame& parent) const;
  /// The frame of any object: a root canvas gives the screen, an object without a
  /// RectTransform takes its parent's frame, and an object outside any canvas the screen's.
  static UiFrame FrameOf(const Transform* transform);

 private:
  void Sync(const UiRect& parentRect) const;
  glm::vec2 AnchorReference(const UiRect& parentRect) const;
  UiRect ParentRect() const;

  // Kept in step with Transform::localPosition; see Sync.
  mutable glm::vec2 m_anchoredPosition{0.0f};
  mutable glm::vec2 m_writtenLocal{0.0f};
  mutable uint64_t m_seenVersion = 0;
  mutable bool m_written = false;
};

}  // namespace fw::ui
