/*
 * Turns anchors, pivot and sizeDelta into a rectangle and a screen mapping. FrameOf recurses up
 * the parents to a root canvas or the screen, and ComputeFrame then builds each child's frame from
 * its parent's on the way back down. Frames are not stored, so each query repeats that walk.
 * ComputeFrame also runs Sync, so even const queries may write the Transform.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace fw::ui {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchoredPosition", &RectTransform::m_anchoredPosition);
}

glm::vec2 RectTransform::AnchorReference(const UiRect& parentRect) const {
  // With anchors 0 and 1, pivot 0.5 and a parent spanning -100 to 100, a is 0.5 and the reference
  // point is 0.
  glm::vec2 a = anchorMin + (anchorMax - anchorMin) * pivot;
  return parentRect.min + parentRect.size() * a;
}

void RectTransform::Sync(const UiRect& parentRect) const {
  // The Transform's local position and anchoredPosition describe the same point. Whichever
  // changed since the last look wins: a move through the Transform (a tween, game code) is
  // turned into anchoredPosition; otherwise anchoredPosition is written to the Transform, which
  // also follows the parent's size when the screen changes.
  Transform& t = transform();
  glm::vec2 ref = AnchorReference(parentRect);
  // Until the first write the Transform's position is ignored. After that a new version alone is
  // not enough: x or y must differ from what was last written here.
  if (m_written && t.version() != m_seenVersion) {
    glm::vec2 lp(t.localPosition());
    if (lp != m_writtenLocal) m_anchoredPosition = lp - ref;
  }
  glm::vec2 want = ref + m_anchoredPosition;
  if (glm::vec2(t.localPosition()) != want) t.SetLocalPosition(glm::vec3(want, t.localPosition().z));
  m_writtenLocal = want;
  // Read after the write above, so this method's own move is not taken for an outside one next
  // time.
  m_seenVersion = t.version();
  m_written = true;
}

UiRect RectTransform::ParentRect() const { return FrameOf(transform().parent()).rect; }

glm::vec2 RectTransform::anchoredPosition() const {
  Sync(ParentRect());
  return m_anchoredPosition;
}

void RectTransform::SetAnchoredPosition(glm::vec2 p) {
  UiRect parent = ParentRect();
  // Takes in a pending Transform move first; otherwise the second Sync would find it and overwrite
  // p.
  Sync(parent);
  m_anchoredPosition = p;
  Sync(parent);
}

glm::vec2 RectTransform::localPosition() const {
  Sync(ParentRect());
  return glm::vec2(transform().localPosition());
}

void RectTransform::SetLocalPosition(glm::vec2 p) {
  UiRect parent = ParentRect();
  Sync(parent);
  m_anchoredPosition = p - AnchorReference(parent);
  Sync(parent);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int i = axis == Axis::Horizontal ? 0 : 1;
  float parentSize = ParentRect().size()[i];
  // For size 300 in a parent 400 wide with anchors 0.25 and 0.75, the anchors span 200, so
  // sizeDelta becomes 100.
  sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
}

UiFrame RectTransform::ComputeFrame(const UiFrame& parent) const {
  Sync(parent.rect);
  glm::vec2 parentSize = parent.rect.size();
  glm::vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
  UiFrame f;
  f.canvasScale = parent.canvasScale;
  // The origin is the pivot: size (100, 40) with pivot (0.5, 0) runs from (-50, 0) to (50, 40).
  f.rect.min = -pivot * size;
  f.rect.max = f.rect.min + size;
  const Transform& t = transform();
  // Only the turn in the xy plane is kept, read from where the rotation sends the x axis.
  glm::vec3 xAxis = t.localRotation() * glm::vec3(1, 0, 0);
  float angle = std::atan2(xAxis.y, xAxis.x);
  glm::vec2 scale(t.localScale());
  f.toScreen = parent.toScreen * UiFrame::Translate(glm::vec2(t.localPosition())) * UiFrame::Rotate(angle) *
               UiFrame::Scale(scale);
  return f;
}

namespace {
UiFrame ScreenFrame(Engine* engine) {
  UiFrame f;
  if (engine) f.rect.max = {static_cast<float>(engine->screen().width), static_cast<float>(engine->screen().height)};
  return f;
}
}  // namespace

UiFrame RectTransform::FrameOf(const Transform* transform) {
  if (!transform) return ScreenFrame(Engine::Current());
  const GameObject* go = transform->gameObject();
  // A root canvas ends the recursion, so whatever its own parents are does not affect the layout
  // below it.
  if (const Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->RootFrame();
  UiFrame parent = transform->parent() ? FrameOf(transform->parent()) : ScreenFrame(&go->world().engine());
  if (const RectTransform* rt = go->GetComponent<RectTransform>()) return rt->ComputeFrame(parent);
  return parent;
}

UiRect RectTransform::rect() const { return frame().rect; }

UiFrame RectTransform::frame() const { return FrameOf(&transform()); }

std::array<glm::vec2, 4> RectTransform::GetScreenCorners() const {
  UiFrame f = frame();
  return {f.ToScreen(f.rect.min), f.ToScreen({f.rect.min.x, f.rect.max.y}), f.ToScreen(f.rect.max),
          f.ToScreen({f.rect.max.x, f.rect.min.y})};
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screenPoint) const {
  UiFrame f = frame();
  return f.rect.Contains(f.ToLocal(screenPoint));
}

FW_REGISTER_COMPONENT(RectTransform)

}  // namespace fw::ui
