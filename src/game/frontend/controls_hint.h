#pragma once
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"
#include "engine/input/input.h"

namespace fw::ui {
class Text;
}

/// The tap-to-start card's words for the device the player holds: a tap and a drag on a phone
/// or with the mouse, Space and the arrows on a keyboard, A and the stick on a pad. Follows the
/// device of the last press while the card is shown.
class ControlsHint : public fw::Component {
  FW_COMPONENT(ControlsHint)
 public:
  fw::Ref<fw::ui::Text> title;
  fw::Ref<fw::ui::Text> detail;

  static void Describe(fw::TypeBuilder<ControlsHint>& t);
  void OnEnable() override;
  void Update() override;

  struct Words {
    const char* title;
    const char* detail;
  };
  static Words For(fw::InputDevice device);

 private:
  void Show(fw::InputDevice device);
  int m_shown = -1;
};
