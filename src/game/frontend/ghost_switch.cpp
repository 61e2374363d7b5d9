/*
 * Keeps the ghost setting in the preference store and mirrors it in a sprite. No copy is held
 * here: OnEnable and Flip both read the store through On.
 */
#include "game/frontend/ghost_switch.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/image.h"
#include "game/race/pref_keys.h"

void GhostSwitch::Describe(fw::TypeBuilder<GhostSwitch>& t) {
  t.Field("image", &GhostSwitch::image).Field("EnableDisable", &GhostSwitch::EnableDisable).Method("Flip", &GhostSwitch::Flip);
}
FW_REGISTER_COMPONENT(GhostSwitch)

bool GhostSwitch::On(const fw::PreferenceStore& prefs) { return prefs.GetInt(PrefKeys::Ghost, PrefKeys::SwitchDefault) != 0; }

void GhostSwitch::OnEnable() { Show(On(engine().prefs())); }

void GhostSwitch::Flip() {
  // A missing entry counts as SwitchDefault, so the first flip writes the opposite of that
  // default.
  bool on = !On(engine().prefs());
  if (fw::Status s = engine().prefs().SetInt(PrefKeys::Ghost, on ? 1 : 0); !s)
    fw::Log::Error("the ghost switch could not be saved: {}", s.error());
  Show(on);
}

void GhostSwitch::Show(bool on) {
  // Both sprites must be present, or the picture stays as it is.
  if (fw::ui::Image* img = image.Get(); img && EnableDisable.size() >= 2) img->sprite = EnableDisable[on ? 1 : 0];
}
