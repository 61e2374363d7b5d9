/*
 * Turns touches into a held number: pressing copies the button's configured direction into its
 * state, and letting go sets it back to zero.
 */
#include "game/bike_rig/mobile_button_handler.h"

void MobileButtonHandler::Describe(fw::TypeBuilder<MobileButtonHandler>& t) {
  t.Field("buttonPressed", &MobileButtonHandler::buttonPressed).Field("direction", &MobileButtonHandler::direction);
}
FW_REGISTER_COMPONENT(MobileButtonHandler)

void MobileButtonHandler::OnPointerDown(fw::ui::PointerEventData&) { buttonPressed = direction; }
void MobileButtonHandler::OnPointerUp(fw::ui::PointerEventData&) { buttonPressed = 0; }
