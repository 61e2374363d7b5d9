/*
 * Each frame turns the world positions of the player and the ghost into fractions of the way to
 * the finish line and shows them on the bar. Progress() does the measuring along the track,
 * Slide() moves a marker by its anchors. Without a track or a player's mover the bar keeps what it
 * last showed.
 */
#include "game/frontend/race_progress_bar.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/spline/spline_computer.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/race/game_manager.h"
#include "game/race/ghost_race.h"
#include "game/race/level_data.h"
#include "game/riding/forward_character_mover.h"

void RaceProgressBar::Describe(fw::TypeBuilder<RaceProgressBar>& t) {
  t.Field("fill", &RaceProgressBar::fill)
      .Field("playerMarker", &RaceProgressBar::playerMarker)
      .Field("ghostMarker", &RaceProgressBar::ghostMarker);
}
FW_REGISTER_COMPONENT(RaceProgressBar)

float RaceProgressBar::Progress(const fw::SplineComputer& track, double finishDistance, const glm::vec3& point) {
  // Written as a negation so that NaN is refused along with zero and negative distances.
  if (!(finishDistance > 0)) return 0;
  double along = track.DistanceAtPercent(track.Project(point).percent);
  // With the finish at 600, a point at 150 gives 0.25 and one at 700 is held at 1.
  return static_cast<float>(std::clamp(along / finishDistance, 0.0, 1.0));
}

void RaceProgressBar::Slide(fw::ui::RectTransform* marker, float progress) {
  if (!marker) return;
  // An exact comparison is enough, since the anchors hold the very value written last time; a
  // marker that has not moved is not written again.
  if (marker->anchorMin.x == progress && marker->anchorMax.x == progress) return;
  marker->SetAnchors({progress, marker->anchorMin.y}, {progress, marker->anchorMax.y});
}

void RaceProgressBar::Update() {
  GameManager* gm = GameManager::instance.Get();
  LevelData* level = gm ? gm->levelData.Get() : nullptr;
  fw::SplineComputer* track = level ? level->splineComputer.Get() : nullptr;
  Dunmere::ForwardCharacterMover* mover = GameManager::PlayerMover();
  if (!track || !mover) return;
  // The main track runs on past the finish line: the bar ends at the line, not at the track's end.
  fw::GameObject* line = level->FinishLine.Get();
  double finish = line ? track->DistanceAtPercent(track->Project(line->transform().position()).percent) : track->CalculateLength();
  m_player = Progress(*track, finish, mover->transform().position());
  GhostRace* ghost = GhostRace::instance.Get();
  // -1 lies outside the range of Progress(), so it can stand for "no ghost" and hide the marker
  // below.
  m_ghost = ghost && ghost->riding() ? Progress(*track, finish, ghost->ghostPosition()) : -1.0f;
  if (fw::ui::Image* f = fill.Get()) f->SetFillAmount(m_player);
  Slide(playerMarker.Get(), m_player);
  if (fw::ui::RectTransform* g = ghostMarker.Get()) {
    if (g->gameObject()->activeSelf() != (m_ghost >= 0)) g->gameObject()->SetActive(m_ghost >= 0);
    if (m_ghost >= 0) Slide(g, m_ghost);
  }
}
