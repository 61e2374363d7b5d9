/*
 * Keeps the steering factor in the preference store as a whole percentage and lets two buttons
 * step it. Lower and Raise go through Step, which saves the new value and then has Show refresh
 * the text from the store.
 */
#include "game/riding/steering_sensitivity.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"

void SteeringSensitivity::Describe(fw::TypeBuilder<SteeringSensitivity>& t) {
  t.Field("valueText", &SteeringSensitivity::valueText)
      .Method("Lower", &SteeringSensitivity::Lower)
      .Method("Raise", &SteeringSensitivity::Raise);
}
FW_REGISTER_COMPONENT(SteeringSensitivity)

namespace {
bool InRange(int percent) {
  return percent >= SteeringSensitivity::LowestPercent && percent <= SteeringSensitivity::HighestPercent;
}
}  // namespace

float SteeringSensitivity::FromPercent(int percent) {
  // Both ends are valid: 50 gives 0.5 and 200 gives 2.0.
  if (InRange(percent)) return static_cast<float>(percent) / 100.0f;
  fw::Log::Warning("preferences: \"{}\" holds {}, outside {}..{} percent; steering at 1.0", Key, percent, LowestPercent,
                   HighestPercent);
  return 1.0f;
}

float SteeringSensitivity::Saved(const fw::PreferenceStore& prefs) {
  return FromPercent(prefs.GetInt(Key, DefaultPercent));
}

int SteeringSensitivity::Stepped(int percent, int direction) {
  if (!InRange(percent)) percent = DefaultPercent;
  // Back onto the grid first: a value saved between steps goes to the neighbour on that side.
  int below = LowestPercent + (percent - LowestPercent) / StepPercent * StepPercent;
  // From 110, `below` is 100, so up gives 125 and down gives 100. From 100, already on the grid,
  // down gives 75.
  int next = direction > 0 ? below + StepPercent : (below == percent ? below - StepPercent : below);
  // The limits absorb a step past the end: 200 stays 200 on the way up.
  if (next < LowestPercent) return LowestPercent;
  if (next > HighestPercent) return HighestPercent;
  return next;
}

std::string SteeringSensitivity::Label(float factor) {
  // Only one zero is dropped, so 1.00 becomes "1.0x" while 1.25 keeps both decimals.
  std::string s = fmt::format("{:.2f}", factor);
  // "1.00x" reads as noise: keep one decimal unless the second one says something.
  if (s.size() > 1 && s.back() == '0') s.pop_back();
  return s + "x";
}

void SteeringSensitivity::OnEnable() { Show(); }

void SteeringSensitivity::Lower() { Step(-1); }
void SteeringSensitivity::Raise() { Step(+1); }

void SteeringSensitivity::Step(int direction) {
  fw::PreferenceStore& prefs = engine().prefs();
  (void)prefs.SetInt(Key, Stepped(prefs.GetInt(Key, DefaultPercent), direction));
  // The label is read back from the store, so it shows what is held there, not what was asked for.
  Show();
}

void SteeringSensitivity::Show() {
  if (fw::ui::Text* text = valueText.Get()) text->SetText(Label(Saved(engine().prefs())));
}
