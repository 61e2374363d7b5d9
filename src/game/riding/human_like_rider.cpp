/*
 * Plays the game by injecting touch events, so the input system sees a finger where there is none.
 * Start launches a routine that waits for a level and has AutoplayRider make the starting tap;
 * from then on Update runs Drive in the frames where the player has control. Drive turns the road
 * ahead into a wanted deflection, delays it through a queue, adds noise and sends the result as a
 * down, move or up event. m_fingerDown, m_fingerX and m_landing carry the finger from frame to
 * frame, which keeps downs and ups paired.
 */
#include "game/riding/human_like_rider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/spline/spline_computer.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"
#include "game/race/level_visit_camera.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/forward_character_mover.h"

void HumanLikeRider::Describe(fw::TypeBuilder<HumanLikeRider>& t) {
  using H = HumanLikeRider;
  // leaveRoadAfter carries no lower bound because a negative value switches the excursion off;
  // driftSeconds is a divisor in Drive, so it has to stay above zero.
  t.Field("startDelay", &H::startDelay, fw::AtLeast(0))
      .Field("reactionMin", &H::reactionMin, fw::AtLeast(0))
      .Field("reactionMax", &H::reactionMax, fw::AtLeast(0))
      .Field("drift", &H::drift, fw::AtLeast(0))
      .Field("driftSeconds", &H::driftSeconds, fw::Above(0))
      .Field("tremor", &H::tremor, fw::AtLeast(0))
      .Field("landingSpread", &H::landingSpread, fw::AtLeast(0))
      .Field("fingerSpeed", &H::fingerSpeed, fw::Above(0))
      .Field("liftsPerSecond", &H::liftsPerSecond, fw::AtLeast(0))
      .Field("liftSeconds", &H::liftSeconds, fw::AtLeast(0))
      .Field("swerveAfterLine", &H::swerveAfterLine)
      .Field("swerveSeconds", &H::swerveSeconds, fw::AtLeast(0))
      .Field("leaveRoadAfter", &H::leaveRoadAfter);
}
FW_REGISTER_COMPONENT(HumanLikeRider)

void HumanLikeRider::Start() {
  // One draw from the engine's generator seeds a private one, so the finger's later draws do not
  // advance the engine's sequence.
  m_rng.seed(static_cast<uint32_t>(engine().random().engine()()));
  StartRoutine(Ride());
}

fw::Routine HumanLikeRider::Ride() {
  // The max guards against a range entered upside down, which the distribution does not accept:
  // 0.3 to 0.2 becomes 0.3 to 0.3.
  m_reaction = Uniform(reactionMin, std::max(reactionMin, reactionMax));
  // The wait also ends when there is no game manager. The routine then leaves without setting
  // m_riding, and Update stays idle.
  co_await fw::WaitUntil([] {
    GameManager* gm = GameManager::instance.Get();
    return !gm || gm->levelData;
  });
  GameManager* gm = GameManager::instance.Get();
  if (!gm) co_return;
  if (LevelVisitCamera* visit = LevelVisitCamera::instance.Get()) visit->ShowMenuOrLevelVisit();
  gm->CamerSet(false);
  co_await fw::WaitForSeconds(startDelay);
  fw::Log::Debug("human-like finger: tap to start on level {} (reaction {:.2f} s{})", gm->loadedLevelNumber(),
                 m_reaction, swerveAfterLine ? ", swerves after the line" : "");
  AutoplayRider::TapToStart();
  // Set only after the tap, because Update clears it whenever control is off and gameStart is
  // false.
  m_riding = true;
}

void HumanLikeRider::Touch(int type, glm::vec2 position) {
  if (fw::Input* input = engine().GetSystem<fw::Input>())
    input->Inject(fw::InputEvent::Touch(static_cast<fw::InputEventType>(type), kFinger, position));
}

void HumanLikeRider::Update() {
  if (!m_riding) return;
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->AllowPlayerControll) {
    // The finger is lifted before it is forgotten, or the input system would keep a touch that
    // nobody ends. Losing control while gameStart still holds is only a pause: m_riding stays set
    // and a new touch lands later.
    if (m_fingerDown) Touch(static_cast<int>(fw::InputEventType::TouchUp), glm::vec2(m_fingerX, m_landing.y));
    m_fingerDown = false;
    if (gm && !gm->gameStart) m_riding = false;
    return;
  }
  Drive();
}

fw::SplineComputer* HumanLikeRider::TrackToFollow(const glm::vec3& position) {
  GameManager* gm = GameManager::instance.Get();
  LevelData* level = gm ? gm->levelData.Get() : nullptr;
  if (!level) return nullptr;
  auto distanceTo = [&](fw::SplineComputer* s) { return glm::distance(s->Project(position).position, position); };
  // A person keeps to the road they are on until another is clearly nearer.
  fw::SplineComputer* best = m_track.Get();
  // The current track gets a head start of 3 units: at 5 units away it counts as 2, so another
  // must be nearer than 2 to win. Without a current track the bound is infinite and the nearest
  // usable spline is taken.
  float bestDistance = best ? distanceTo(best) - 3.0f : INFINITY;
  auto consider = [&](fw::SplineComputer* s) {
    if (!s || s->PointCount() < 2 || s == m_track.Get()) return;
    if (float d = distanceTo(s); d < bestDistance) {
      best = s;
      bestDistance = d;
    }
  };
  consider(level->splineComputer.Get());
  for (auto& part : level->parts) consider(part.Get());
  m_track = best;
  return best;
}

void HumanLikeRider::Drive() {
  Dunmere::ForwardCharacterMover* mover = GameManager::PlayerMover();
  GameManager* gm = GameManager::instance.Get();
  if (!mover || !gm) return;
  const fw::Screen& screen = engine().screen();
  const float width = static_cast<float>(std::max(1, screen.width));
  const double now = time().time;
  // The first frame has no earlier time to measure from, so it counts as zero seconds and moves
  // nothing.
  const float dt = m_lastTime < 0 ? 0.0f : static_cast<float>(now - m_lastTime);
  m_lastTime = now;
  const glm::vec3 pos = mover->transform().position();
  const glm::vec3 forward = mover->transform().forward();
  const float speed = mover->CurrentSpeed();

  // The eyes: a point on the road a little over half a second ahead.
  float wanted = 0;
  bool sharpBend = false;
  if (fw::SplineComputer* track = TrackToFollow(pos)) {
    double p = track->Project(pos).percent;
    // The look-ahead grows with speed: at speed 20 the target lies 6 + 11 = 17 units along the
    // track.
    glm::vec3 target = track->EvaluatePosition(track->Travel(p, 6.0f + speed * 0.55f));
    float error = AutoplayRider::HeadingError(forward, target - pos);
    // A heading error of 10 asks for 0.4 of full deflection, and 25 or more for all of it.
    wanted = std::clamp(error / 25.0f, -1.0f, 1.0f);
    // Sharpness compares the track's own direction 2 and 35 units ahead, so the rider's momentary
    // heading does not affect it.
    glm::vec3 a = track->Evaluate(track->Travel(p, 2.0)).forward;
    glm::vec3 b = track->Evaluate(track->Travel(p, 35.0)).forward;
    sharpBend = std::abs(AutoplayRider::HeadingError(a, b)) > 55.0f;
  }

  // Once, off the road: hard to one side, then straight on until the game puts it back.
  if (m_controlAt < 0) m_controlAt = now;
  // The delay counts from the first frame driven with control, not from the tap, and m_wandered
  // keeps the excursion from happening twice.
  if (leaveRoadAfter >= 0 && !m_wandered && !gm->levelWin && now - m_controlAt >= leaveRoadAfter) {
    m_wandered = true;
    m_wanderFrom = now;
    m_wanderPlacements = mover->placements();
    m_swerveSide = Uniform(0, 1) < 0.5f ? -1.0f : 1.0f;
    fw::Log::Debug("human-like finger: leaves the road to the {}", m_swerveSide < 0 ? "left" : "right");
  }
  if (m_wanderFrom >= 0) {
    // A changed placement count is the sign that something has set the bicycle down anew, as
    // RoadKeeper does through PlaceAt.
    if (mover->placements() != m_wanderPlacements) {
      m_wanderFrom = -1;
      m_cameBack = true;
      fw::Log::Debug("human-like finger: back on the road, rides on");
    } else {
      wanted = now - m_wanderFrom < swerveSeconds ? m_swerveSide : 0.0f;
      // Coasting would lift the finger in the middle of the turn, so bends are ignored here.
      sharpBend = false;
    }
  }

  // After the line: hard away from the finish object for a moment, then straight on.
  if (swerveAfterLine && gm->levelWin) {
    if (m_swerveFrom < 0) {
      m_swerveFrom = now;
      // A point straight ahead stands in if the level has no Finish item; with several, the last
      // one found decides the side.
      glm::vec3 gift = pos + forward * 30.0f;
      for (ItemTag* tag : engine().world().FindObjectsOfType<ItemTag>())
        if (tag->type == ItemType::Finish) gift = tag->transform().position();
      float towards = AutoplayRider::HeadingError(forward, gift - pos);
      m_swerveSide = towards >= 0 ? -1.0f : 1.0f;
      fw::Log::Debug("human-like finger: swerves {} after the line", m_swerveSide < 0 ? "left" : "right");
    }
    wanted = now - m_swerveFrom < swerveSeconds ? m_swerveSide : 0.0f;
    sharpBend = false;
  }

  // What the finger does lags what the eyes saw.
  m_seen.emplace_back(now, wanted);
  while (m_seen.size() > 1 && m_seen[1].first <= now - m_reaction) m_seen.pop_front();
  // The front is now the newest entry at least m_reaction old. With a reaction of 0.25 and entries
  // at 0.70, 0.74 and 0.78, the one from 0.74 acts at 1.00. Until enough time has passed, the very
  // first entry is used.
  float deflection = m_seen.front().second;

  // A slow wander of the finger, and a tremor on top.
  float k = dt / std::max(driftSeconds, 1e-3f);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  // The pull towards zero and the noise are balanced so that the spread settles near `drift`
  // whatever the frame rate, as long as k is small. With 0.014 s frames and 0.7 driftSeconds, k is
  // 0.02 and the noise per frame is 0.07 * 0.2 = 0.014.
  m_drift += -m_drift * k + drift * std::sqrt(2.0f * k) * gauss(m_rng);

  // Coasting into a bend that looks sharp at speed, as a person eases off.
  if (m_coasting) m_coasting = sharpBend && speed > 28.0f;
  else m_coasting = sharpBend && speed > 38.0f;
  // Coasting starts above 38 and lasts until 28 or the end of the bend; the gap stops the finger
  // from tapping on and off around a single limit.
  bool hold = !m_coasting;
  if (liftsPerSecond > 0) {
    // Exponential waits make the lifts irregular: a rate of 0.04 averages one in 25 seconds. The
    // next wait starts at the end of a lift, so lifts do not overlap.
    if (m_nextLift < 0) m_nextLift = now + std::exponential_distribution<double>(liftsPerSecond)(m_rng);
    if (now >= m_nextLift) {
      m_liftUntil = now + Uniform(0.12f, std::max(0.12f, liftSeconds));
      m_nextLift = m_liftUntil + std::exponential_distribution<double>(liftsPerSecond)(m_rng);
    }
    if (now < m_liftUntil) hold = false;
  }

  using fw::InputEventType;
  if (!hold) {
    if (m_fingerDown) Touch(static_cast<int>(InputEventType::TouchUp), glm::vec2(m_fingerX, m_landing.y));
    m_fingerDown = false;
    return;
  }
  if (!m_fingerDown) {
    m_landing = glm::vec2(width * 0.5f + Uniform(-landingSpread, landingSpread),
                          screen.height * 0.3f + Uniform(-landingSpread, landingSpread) * 0.6f);
    m_fingerX = m_landing.x;
    Touch(static_cast<int>(InputEventType::TouchDown), m_landing);
    m_fingerDown = true;
    // Landing takes a frame of its own; moves begin on the next one, measured from m_landing.
    return;
  }
  // A person gets used to the steering sensitivity: the reach is what the wanted turn needs.
  float goal = m_landing.x + std::clamp(deflection + m_drift, -1.0f, 1.0f) * width * 0.5f / mover->steeringSensitivity();
  // The goal above shrinks as sensitivity grows, so the turn stays the same. The step caps the
  // travel: 2.5 widths per second on a 1000 pixel screen is 50 pixels in 0.02 s.
  float step = fingerSpeed * width * dt;
  m_fingerX += std::clamp(goal - m_fingerX, -step, step);
  // The tremor goes only into the position sent, not into m_fingerX, so the shakes do not add up.
  float shaken = m_fingerX + tremor * gauss(m_rng);
  Touch(static_cast<int>(InputEventType::TouchMove), glm::vec2(shaken, m_landing.y + tremor * gauss(m_rng)));
}
