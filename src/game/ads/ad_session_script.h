#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// A scripted play session for headless runs of the advertising layer until the race exists:
/// each "race" asks for the sprint booster's rewarded ad halfway, then wins (raising "Level")
/// and leaves the win screen through its interstitial placement. Quits after the last race.
class AdSessionScript : public fw::Component {
  FW_COMPONENT(AdSessionScript)
 public:
  int races = 3;
  float raceSeconds = 30;
  /// Real seconds before the first race (the boot splash).
  float bootSeconds = 12;
  static void Describe(fw::TypeBuilder<AdSessionScript>& t);
  void Start() override;
  int rewardsGranted() const { return m_rewards; }

 private:
  fw::Routine Session();
  int m_rewards = 0;
};
