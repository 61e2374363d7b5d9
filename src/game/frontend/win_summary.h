#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw::ui {
class Text;
}

/// The win panel's account of the race just won: the coins it earned (growing with each
/// granted double-coins reward), the place, the race time and the level's best time, with a
/// badge when this race beat it. Opening the panel plays the win jingle and the coin sound;
/// every further payment plays the coin sound again.
class WinSummary : public fw::Component {
  FW_COMPONENT(WinSummary)
 public:
  fw::Ref<fw::ui::Text> rewardText;
  fw::Ref<fw::ui::Text> placeText;
  fw::Ref<fw::ui::Text> timeText;
  fw::Ref<fw::ui::Text> bestText;
  fw::Ref<fw::GameObject> newBestBadge;
  /// Seconds from the jingle to the first coin sound, so the two do not start on one beat.
  float coinSoundDelay = 0.45f;

  static void Describe(fw::TypeBuilder<WinSummary>& t);
  void OnEnable() override;
  void Update() override;

  /// "+50"
  static std::string RewardLabel(int coins);
  /// "1st place", "2nd place", "11th place", "23rd place"
  static std::string PlaceLabel(int rank);
  /// Minutes, seconds and hundredths: "0:42.37", "1:05.00"
  static std::string TimeLabel(double seconds);

 private:
  void ShowReward(int coins);
  int m_shownCoins = -1;
  double m_coinSoundAt = -1;
};
