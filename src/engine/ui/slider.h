#pragma once
#include <functional>
#include <vector>

#include "engine/core/action_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_enum_field.h"

namespace fw::ui {

/// A value between minValue and maxValue set by dragging along the control. The fill rect is
/// stretched from the start to the value and the handle rect is placed at the value, both
/// through their anchors inside their parents. onValueChanged runs on every change: scene
/// actions without an argument get the new value as theirs; code listeners get it as a float.
class Slider final : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  FW_COMPONENT(Slider)
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  static void Describe(TypeBuilder<Slider>& t);

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  ActionList onValueChanged;

  float value() const { return m_value; }
  /// Clamped (and rounded with wholeNumbers); runs onValueChanged if the value changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  void AddValueListener(Ref<Object> owner, std::function<void(float)> fn);

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  float Clean(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void SetFromPointer(glm::vec2 screen);

  float m_value = 0.0f;
  struct Listener {
    Ref<Object> owner;
    std::function<void(float)> fn;
  };
  std::vector<Listener> m_listeners;
};

}  // namespace fw::ui

FW_UI_ENUM_FIELD(fw::ui::Slider::Direction, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")
