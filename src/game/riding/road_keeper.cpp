/*
 * Checks the bicycle against the level's tracks in each physics step and, when it has fallen,
 * strayed too long or stopped getting anywhere, moves it back behind a fade. FixedUpdate picks the
 * reason and calls Recover, which raises m_recovering and starts the PutBack routine; that flag
 * suspends the watch until the routine lowers it. The last spline and percent seen on the road
 * limit how far forward PutBack may place the rider. The mover's placement count tells when that
 * memory is out of date.
 */
#include "game/riding/road_keeper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/spline/spline_computer.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"
#include "game/riding/forward_character_mover.h"

void RoadKeeper::Describe(fw::TypeBuilder<RoadKeeper>& t) {
  t.Field("offRoadDistance", &RoadKeeper::offRoadDistance, fw::Above(0))
      .Field("offRoadSeconds", &RoadKeeper::offRoadSeconds, fw::AtLeast(0))
      .Field("stuckDistance", &RoadKeeper::stuckDistance, fw::AtLeast(0))
      .Field("stuckSeconds", &RoadKeeper::stuckSeconds, fw::Above(0))
      .Field("fallDepth", &RoadKeeper::fallDepth, fw::Above(0))
      .Field("behind", &RoadKeeper::behind, fw::AtLeast(0))
      .Field("fadeOutSeconds", &RoadKeeper::fadeOutSeconds, fw::AtLeast(0))
      .Field("fadeInSeconds", &RoadKeeper::fadeInSeconds, fw::AtLeast(0))
      .Field("fade", &RoadKeeper::fade);
}
FW_REGISTER_COMPONENT(RoadKeeper)

const char* RoadKeeper::ReasonName(Reason why) {
  switch (why) {
    case Reason::OffRoad: return "off the road";
    case Reason::Stuck: return "stuck";
    case Reason::Fell: return "fallen off";
    case Reason::None: break;
  }
  return "none";
}

Dunmere::ForwardCharacterMover* RoadKeeper::Mover() {
  return gameObject()->GetComponent<Dunmere::ForwardCharacterMover>();
}

RoadKeeper::TrackPoint RoadKeeper::Nearest(const glm::vec3& p) const {
  GameManager* gm = GameManager::instance.Get();
  LevelData* level = gm ? gm->levelData.Get() : nullptr;
  TrackPoint best;
  if (!level) return best;
  float bestDistance = INFINITY;
  auto consider = [&](fw::SplineComputer* s) {
    if (!s || s->PointCount() < 2) return;
    fw::SplineSample on = s->Project(p);
    // Tracks are ranked by distance over the ground alone; height is judged separately, as a fall.
    glm::vec2 d(p.x - on.position.x, p.z - on.position.z);
    float distance = glm::length(d);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = {s, on.percent, on.position};
    }
  };
  consider(level->splineComputer.Get());
  for (auto& part : level->parts) consider(part.Get());
  return best;
}

// If the road was left at 0.40 and the nearest point is now 0.55, 0.40 is used; a nearest point at
// 0.30 stands. On a different spline the percents cannot be compared, so the remembered point
// wins.
RoadKeeper::TrackPoint RoadKeeper::PutBackPoint(const glm::vec3& p) const {
  TrackPoint at = Nearest(p);
  // Leaving the road never gains ground: a rider who rode on through the fields goes back to
  // where the road was left.
  if (fw::SplineComputer* last = m_lastOnRoad.Get()) {
    if (at.spline != last || m_lastOnRoadPercent < at.percent) at = {last, m_lastOnRoadPercent, {}};
  }
  if (!at.spline) return at;
  at.percent = at.spline->Travel(at.percent, behind, fw::SplineDirection::Backward);
  // The position is computed last because the remembered point comes without one and the step
  // backward has changed the percent.
  at.position = at.spline->EvaluatePosition(at.percent);
  return at;
}

// Clears both timers but keeps the last point on the road, which PutBackPoint still needs. An
// m_anchorAt below zero means that no anchor is set.
void RoadKeeper::ResetWatch() {
  m_offRoadFor = 0;
  m_anchorAt = -1;
}

void RoadKeeper::FixedUpdate() {
  GameManager* gm = GameManager::instance.Get();
  Dunmere::ForwardCharacterMover* mover = Mover();
  if (m_recovering || !gm || !gm->AllowPlayerControll || !mover) {
    // Time without control must not count towards a recovery. During one the timers are left
    // alone, since PutBack resets them at its end.
    if (!m_recovering) ResetWatch();
    return;
  }
  if (mover->placements() != m_placements) {
    // Set down somewhere new (the start, a placement): where it last was on the road is gone.
    m_placements = mover->placements();
    m_lastOnRoad = nullptr;
    ResetWatch();
  }
  const glm::vec3 p = transform().position();
  TrackPoint near = Nearest(p);
  if (!near.spline) return;
  const double now = time().time;
  float across = glm::length(glm::vec2(p.x - near.position.x, p.z - near.position.z));
  float drop = near.position.y - p.y;

  Reason why = Reason::None;
  // A fall acts at once and is tested first: with the road at height 10 and a fallDepth of 6, a
  // rider at 4 has fallen.
  if (drop >= fallDepth) {
    why = Reason::Fell;
  } else if (across > offRoadDistance) {
    m_offRoadFor += time().deltaTime;
    if (m_offRoadFor >= offRoadSeconds) why = Reason::OffRoad;
  } else {
    // One step back within the distance restarts the off-road count, and only such steps update
    // the remembered point.
    m_offRoadFor = 0;
    m_lastOnRoad = near.spline;
    m_lastOnRoadPercent = near.percent;
  }
  // Stuck: the finger asks to ride and the bicycle stays within a small circle.
  if (!mover->fingerHeld()) {
    // Lifting the finger drops the anchor, so a rider who rests is not taken for stuck.
    m_anchorAt = -1;
  } else if (m_anchorAt < 0 || glm::distance(glm::vec2(p.x, p.z), glm::vec2(m_anchor.x, m_anchor.z)) > stuckDistance) {
    // Leaving the circle starts a new one here. With 2.5 units and 2.5 seconds, slightly more than
    // one unit per second in a straight line is enough.
    m_anchor = p;
    m_anchorAt = now;
  } else if (why == Reason::None && now - m_anchorAt >= stuckSeconds) {
    why = Reason::Stuck;
  }
  if (why != Reason::None) Recover(why);
}

void RoadKeeper::Recover(Reason why) {
  if (m_recovering) return;
  // Raised before the routine starts, so a second call during the fade has no effect.
  m_recovering = true;
  StartRoutine(PutBack(why));
}

void RoadKeeper::SetFade(float alpha) {
  fw::ui::Image* image = fade.Get();
  if (!image) return;
  image->SetAlpha(alpha);
  image->gameObject()->SetActive(alpha > 0);
}

fw::Routine RoadKeeper::PutBack(Reason why) {
  fw::Log::Debug("road keeper: the rider is {}; putting them back on the road", ReasonName(why));
  // The tween callbacks go through this reference and check it on each tick, because the component
  // may be gone before the fade ends.
  fw::Ref<RoadKeeper> self(this);
  auto fadeTo = [self](float from, float to, float seconds) {
    if (seconds <= 0) {
      if (RoadKeeper* me = self.Get()) me->SetFade(to);
      return;
    }
    fw::Tweens::Value(from, to, seconds, [self](float a) {
      if (RoadKeeper* me = self.Get()) me->SetFade(a);
    }).SetEase(fw::Ease::Linear).SetTarget(fw::Ref<fw::Object>(self.Get()));
  };
  fadeTo(0, 1, fadeOutSeconds);
  co_await fw::WaitForSeconds(fadeOutSeconds);
  // The tween may not have reached full black when the wait ends, and the jump must not show.
  SetFade(1);
  Dunmere::ForwardCharacterMover* mover = Mover();
  // Looked up after the fade, because the rider may have moved while the screen darkened.
  TrackPoint to = PutBackPoint(transform().position());
  if (mover && to.spline) {
    fw::SplineSample on = to.spline->Evaluate(to.percent);
    mover->PlaceAt(on.position + glm::vec3(0, 0.1f, 0), on.forward);
    // Taking over the new count keeps FixedUpdate from treating this placement as foreign and
    // forgetting the point stored below.
    m_placements = mover->placements();
    m_lastOnRoad = to.spline;
    m_lastOnRoadPercent = to.percent;
  }
  // Counted even if no mover or track was found and nothing moved.
  ++m_recoveries;
  m_lastReason = why;
  fadeTo(1, 0, fadeInSeconds);
  co_await fw::WaitForSeconds(fadeInSeconds);
  SetFade(0);
  // The timers are cleared before the watch resumes, so the next step starts from zero.
  ResetWatch();
  m_recovering = false;
}
