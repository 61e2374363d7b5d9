#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class PreferenceStore;
namespace ui {
class Text;
}
}  // namespace fw

/// How far a finger's, a key's or a stick's sideways reach turns the bicycle, as the player set
/// it on the settings card; 1.0 is the turn the bicycle was tuned for. Kept in the preference
/// store as whole percent. As a component it is the settings card's stepped control: two
/// buttons (any device presses them) and the value between them.
class SteeringSensitivity : public fw::Component {
  FW_COMPONENT(SteeringSensitivity)
 public:
  static constexpr const char* Key = "SteeringSensitivity";
  static constexpr int DefaultPercent = 100;
  static constexpr int LowestPercent = 50;
  static constexpr int HighestPercent = 200;
  static constexpr int StepPercent = 25;

  fw::Ref<fw::ui::Text> valueText;

  static void Describe(fw::TypeBuilder<SteeringSensitivity>& t);
  void OnEnable() override;

  /// One step down or up, saved at once.
  void Lower();
  void Raise();

  /// The factor for a stored percentage. A value outside the range (a damaged store, an old
  /// build's garbage) is read as 1.0, with a log line naming the key.
  static float FromPercent(int percent);
  /// The saved factor (1.0 when nothing is saved).
  static float Saved(const fw::PreferenceStore& prefs);
  /// The percentage one step from `percent` (+1 up, -1 down), on the step grid and in range; a
  /// value outside the range steps from the default.
  static int Stepped(int percent, int direction);
  /// "1.25x".
  static std::string Label(float factor);

 private:
  void Step(int direction);
  void Show();
};
