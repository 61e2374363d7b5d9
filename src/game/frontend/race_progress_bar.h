#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class SplineComputer;
namespace ui {
class Image;
class RectTransform;
}  // namespace ui
}  // namespace fw

/// The slim bar at the top of the race view: how far the player and the ghost of the best run
/// are between the start and the finish line, measured along the level's main track. Each
/// marker's anchors slide along the bar; the fill follows the player.
class RaceProgressBar : public fw::Component {
  FW_COMPONENT(RaceProgressBar)
 public:
  fw::Ref<fw::ui::Image> fill;
  fw::Ref<fw::ui::RectTransform> playerMarker;
  fw::Ref<fw::ui::RectTransform> ghostMarker;

  static void Describe(fw::TypeBuilder<RaceProgressBar>& t);
  void Update() override;

  /// 0 at the start, 1 at (and past) the finish: the distance along the track of the point's
  /// nearest place on it, over the finish line's.
  static float Progress(const fw::SplineComputer& track, double finishDistance, const glm::vec3& point);

  float playerProgress() const { return m_player; }
  float ghostProgress() const { return m_ghost; }

 private:
  static void Slide(fw::ui::RectTransform* marker, float progress);

  float m_player = 0;
  float m_ghost = -1;  // < 0: no ghost this race
};
