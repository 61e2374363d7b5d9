/*
 * Keeps a number in range, shows it through the anchors of the fill and handle, and sets it from
 * the pointer. Pointer positions become a fraction, then a value, and pass through SetValue into
 * Set, which cleans, stores, redraws and then notifies. The anchors are derived from the value and
 * are never read back.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace fw::ui {

void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Base<Selectable>()
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("direction", &Slider::direction)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::m_value)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Method("SetValue", &Slider::SetValue);
}

float Slider::Clean(float v) const {
  // std::clamp needs its limits in order, so a minValue above maxValue is sorted here.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  v = Clean(v);
  // Compared after cleaning: with wholeNumbers, dragging from 3.1 to 3.4 stays at 3 and notifies
  // nobody. This also stops a listener that sets the same value again from recursing.
  if (v == m_value) {
    UpdateVisuals();
    return;
  }
  // Stored before anyone is told, so actions and listeners that read value() see the new one.
  m_value = v;
  UpdateVisuals();
  if (!notify) return;
  // Scene actions without their own argument take the new value.
  ActionList steps = onValueChanged;
  // Filled in on a copy, so the original arguments stay null and take the next value too.
  for (auto& a : steps.actions)
    if (a.argument.is_null()) a.argument = v;
  steps.Invoke();
  // A copy again, so a listener may add another while the loop runs; the new one is first called
  // on the next change.
  auto listeners = m_listeners;
  for (auto& l : listeners)
    if (l.owner.IsValid() && l.fn) l.fn(v);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0.0f;
  // Also works with swapped limits: from 10 to 0, a value of 4 gives -6 / -10 = 0.6.
  return std::clamp((m_value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::AddValueListener(Ref<Object> owner, std::function<void(float)> fn) {
  m_listeners.push_back({owner, std::move(fn)});
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = vertical ? 1 : 0;
  if (RectTransform* fill = fillRect.Get()) {
    glm::vec2 mn(0.0f), mx(1.0f);
    // At t 0.3 a reversed fill spans 0.7 to 1, a normal one 0 to 0.3. The other axis keeps its
    // full 0 to 1 stretch.
    if (reversed) mn[axis] = 1.0f - t;
    else mx[axis] = t;
    fill->anchorMin = mn;
    fill->anchorMax = mx;
  }
  if (RectTransform* handle = handleRect.Get()) {
    glm::vec2 mn(0.0f), mx(1.0f);
    mn[axis] = mx[axis] = reversed ? 1.0f - t : t;
    handle->anchorMin = mn;
    handle->anchorMax = mx;
  }
}

void Slider::SetFromPointer(glm::vec2 screen) {
  // Measured along the area the handle (or else the fill) moves in, or the slider itself.
  const RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.Get(); h && h->transform().parent())
    area = h->transform().parent()->gameObject()->GetComponent<RectTransform>();
  if (!area)
    if (RectTransform* f = fillRect.Get(); f && f->transform().parent())
      area = f->transform().parent()->gameObject()->GetComponent<RectTransform>();
  UiFrame frame = area ? area->frame() : RectTransform::FrameOf(&transform());
  glm::vec2 local = frame.ToLocal(screen);
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = vertical ? 1 : 0;
  float size = frame.rect.size()[axis];
  // An area without length has no position to measure and would divide by zero, so the value
  // stays.
  if (size <= 0) return;
  // Local coordinates start at the pivot, so the rectangle's minimum is taken off: 50 in -100 to
  // 100 gives 150 / 200 = 0.75.
  float t = std::clamp((local[axis] - frame.rect.min[axis]) / size, 0.0f, 1.0f);
  SetNormalizedValue(reversed ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnEnable() {
  // A value from a scene file goes straight into the field, so it is cleaned here, without
  // notifying.
  m_value = Clean(m_value);
  UpdateVisuals();
  Selectable::OnEnable();
}

void Slider::LateUpdate() {
  // Limits and direction are public fields that can change without a call, so the anchors are
  // redone here.
  UpdateVisuals();
  Selectable::LateUpdate();
}

FW_REGISTER_COMPONENT(Slider)

}  // namespace fw::ui
