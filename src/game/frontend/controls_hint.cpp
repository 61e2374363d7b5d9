/*
 * Polls the last used input device each frame and rewrites the two texts when it differs from the
 * one shown. OnEnable forgets the shown device first, so a reopened card is filled at once.
 */
#include "game/frontend/controls_hint.h"

#include "engine/core/engine.h"
#include "engine/ui/text.h"

FW_REGISTER_COMPONENT(ControlsHint)

void ControlsHint::Describe(fw::TypeBuilder<ControlsHint>& t) {
  t.Field("title", &ControlsHint::title).Field("detail", &ControlsHint::detail);
}

ControlsHint::Words ControlsHint::For(fw::InputDevice device) {
  switch (device) {
    case fw::InputDevice::Keyboard:
      return {"PRESS SPACE", "hold Space to ride - arrows steer"};
    case fw::InputDevice::Gamepad:
      return {"PRESS A", "hold A or RT to ride - stick steers"};
    case fw::InputDevice::Pointer:
      break;
  }
  // Pointer and any device without a case of its own get the touch words.
  return {"TAP TO START", "hold to ride - drag to steer"};
}

void ControlsHint::OnEnable() {
  // With -1 matching no listed device, the early return in Show cannot skip the first write.
  m_shown = -1;
  Update();
}

void ControlsHint::Update() {
  const fw::Input* input = engine().GetSystem<fw::Input>();
  Show(input ? input->lastDevice() : fw::InputDevice::Pointer);
}

void ControlsHint::Show(fw::InputDevice device) {
  if (m_shown == static_cast<int>(device)) return;
  m_shown = static_cast<int>(device);
  Words w = For(device);
  if (fw::ui::Text* t = title.Get()) t->text = w.title;
  if (fw::ui::Text* t = detail.Get()) t->text = w.detail;
}
