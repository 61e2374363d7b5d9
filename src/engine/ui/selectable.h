#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_handlers.h"

namespace fw::ui {

/// Base of the controls a finger works (Button, Slider): the interactable switch and the
/// colour tint of the target graphic (normal, pressed while held, disabled). A control is
/// interactable when its own flag and every CanvasGroup above allow it.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  static void Describe(TypeBuilder<Selectable>& t);

  bool interactable = true;
  /// Off, the keys' and pads' focus passes this control by (a whole-screen tap area).
  bool navigable = true;
  /// The graphic tinted; the Graphic on this object when empty.
  Ref<Graphic> targetGraphic;
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  void SetInteractable(bool value) { interactable = value; ApplyTint(); }
  bool IsInteractable() const;
  bool isPressed() const { return m_pressed; }
  Graphic* target() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 protected:
  void ApplyTint();

 private:
  bool m_pressed = false;
};

}  // namespace fw::ui
