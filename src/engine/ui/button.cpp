/*
 * Runs onClick for a pointer click or a direct Press call, but only while the button is
 * interactable, active and enabled.
 */
#include "engine/ui/button.h"

namespace fw::ui {

void Button::Describe(TypeBuilder<Button>& t) {
  t.Base<Selectable>().Field("onClick", &Button::onClick).Method("Press", &Button::Press);
}

void Button::Press() {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

FW_REGISTER_COMPONENT(Button)

}  // namespace fw::ui
