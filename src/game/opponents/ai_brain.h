#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "engine/spline/spline_sample.h"

namespace fw {
class SplineComputer;
class SplineFollower;
namespace ui {
class Text;
}
}  // namespace fw
class AiController;

/// The field of computer riders of one race. Waits for the race controller's level, spreads
/// the riders over the first half of the main track (a random sideways offset each, even
/// spacing with a little jitter), slows the whole field when the player takes a sprint booster
/// and shows the player's live place as an ordinal ("1st", "2nd" ...).
///
/// The place is 1 + the riders further along the main track than the player's projection onto
/// it. A rider on the main track counts by its follower's percent; a rider on a branch is
/// projected onto the main track like the player, since a percent along a branch says nothing
/// about how far down the main track the rider is.
class AiBrain : public fw::Component {
  FW_COMPONENT(AiBrain)
 public:
  static inline fw::Ref<AiBrain> instance;

  /// One follower per rider, in field order; entries may be empty (they still take a slot in
  /// the spacing).
  std::vector<fw::Ref<fw::SplineFollower>> splineFollowers;
  std::vector<fw::Ref<AiController>> aiControllers;
  /// The level's main track, taken from the race controller's level.
  fw::Ref<fw::SplineComputer> splineComputer;
  /// Largest sideways offset of a rider from the centre line, world units.
  float xRange = 4;
  /// The player's loaded bicycle.
  fw::Ref<fw::GameObject> player;
  /// Spacing between consecutive riders along the main track, world units.
  float zDifference = 0;
  fw::Ref<fw::ui::Text> playerRankText;
  /// The player projected onto the main track at the last rank refresh.
  fw::SplineSample playerSample;

  static void Describe(fw::TypeBuilder<AiBrain>& t);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void AssignPlayer();
  void SetSpeedforBooster();
  /// Refreshes the player's place; `distance` (the calling rider's) is not used.
  void UpdateRank(float distance);
  void AiRandomXOffset();
  void AiRandomZOffset();

  /// "1st", "2nd", "3rd", "4th", "11th", "21st", "112th"; numbers of 0 or less alone ("0").
  static std::string GetOrdinal(int number);

  /// The place shown by the last rank refresh (1 before the first).
  int rank() const { return m_rank; }
  /// False until the first rank refresh of the race.
  bool hasRank() const { return m_ranked; }
  /// True once the riders stand at their start places.
  bool placed() const { return m_placed; }
  /// How many boosters slowed the field in this race.
  int boostersTaken() const { return m_boosters; }

 private:
  fw::Routine StartUp();
  int CountAhead(double playerPercent);
  // How far down the main track (a percent of it) the rider in a follower slot stands.
  double TrackPercent(size_t slot, const fw::SplineFollower& follower, const fw::SplineComputer& main);
  void LookForShownRankText();

  static constexpr int kRankTextLooks = 50;

  int m_rank = 1;
  bool m_ranked = false;
  bool m_placed = false;
  int m_boosters = 0;
  // The rank text was not set by the scene: the shown one is picked once the race is on.
  bool m_lookForShownText = false;
  uint64_t m_lookedAtStep = UINT64_MAX;
  int m_rankTextLooks = 0;
  // The player's projection is reused while the player has not moved: every rider refreshes
  // the rank in the same physics step.
  glm::vec3 m_projectedAt{0.0f};
  bool m_haveProjection = false;
  uint64_t m_projectedBuild = 0;
  // The same for each rider on a branch, by follower slot.
  struct RiderProjection {
    glm::vec3 at{0.0f};
    uint64_t build = 0;
    double percent = 0;
    bool valid = false;
  };
  std::vector<RiderProjection> m_riderProjections;
};
