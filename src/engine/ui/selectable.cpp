/*
 * Keeps a control's graphic tinted to match two things: whether the control may be used and
 * whether a pointer holds it. The handlers change only m_pressed, and ApplyTint works the colour
 * out afresh from the current state.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"

namespace fw::ui {

void Selectable::Describe(TypeBuilder<Selectable>& t) {
  t.Field("interactable", &Selectable::interactable)
      .Field("navigable", &Selectable::navigable)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Field("normalColor", &Selectable::normalColor)
      .Field("pressedColor", &Selectable::pressedColor)
      .Field("disabledColor", &Selectable::disabledColor);
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::AllowsInteraction(gameObject()); }

Graphic* Selectable::target() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::ApplyTint() {
  Graphic* g = target();
  if (!g) return;
  // Tested before m_pressed, so a control switched off while held shows disabledColor.
  if (!IsInteractable()) g->SetTint(disabledColor);
  else if (m_pressed) g->SetTint(pressedColor);
  else g->SetTint(normalColor);
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  m_pressed = true;
  ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // No IsInteractable check, unlike the press: a control switched off mid-press must still let go.
  m_pressed = false;
  ApplyTint();
}

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() {
  // Otherwise a control disabled while held would come back looking pressed.
  m_pressed = false;
  ApplyTint();
}

// Groups above may change without telling the control.
void Selectable::LateUpdate() { ApplyTint(); }

}  // namespace fw::ui
