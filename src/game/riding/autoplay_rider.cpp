#include "game/riding/autoplay_rider.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/spline/spline_computer.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"
#include "game/race/level_visit_camera.h"
#include "game/race/pref_keys.h"
#include "game/race/scene_calls.h"
#include "game/riding/forward_character_mover.h"
#include "game/telemetry/firebase_manager.h"

void AutoplayRider::Describe(fw::TypeBuilder<AutoplayRider>& t) {
  t.Field("skill", &AutoplayRider::skill)
      .Field("startDelay", &AutoplayRider::startDelay)
      .Field("tapToStart", &AutoplayRider::tapToStart);
}
FW_REGISTER_COMPONENT(AutoplayRider)

void AutoplayRider::TapToStart() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  // With the screen flow in the scene its own tap-to-start runs, so the screens follow the race.
  if (SceneCalls::Call("UIManager", "Gameplay")) return;
  gm->gameStart = true;
  int level = gm->Level();
  int session = gm->engine().prefs().GetInt(PrefKeys::Session, PrefKeys::SessionDefaultAtBoot);
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) {
    fb->LogEvent(fmt::format("level_{}_start", level), gm);
    fb->LogEvent(fmt::format("s_{}_level_{}_start", session, level), gm);
  }
  gm->SetCamera();
}

float AutoplayRider::HeadingError(glm::vec3 f, glm::vec3 d) {
  return glm::degrees(std::atan2(f.z * d.x - f.x * d.z, f.x * d.x + f.z * d.z));
}

void AutoplayRider::Start() { StartRoutine(Ride()); }

fw::Routine AutoplayRider::Ride() {
  skill = std::clamp(skill, 0.0f, 1.0f);
  co_await fw::WaitForSeconds(startDelay);
  co_await fw::WaitUntil([] {
    GameManager* gm = GameManager::instance.Get();
    return !gm || gm->levelData;
  });
  GameManager* gm = GameManager::instance.Get();
  if (!gm) co_return;
  if (!tapToStart) {
    co_await fw::WaitUntil([] {
      GameManager* g = GameManager::instance.Get();
      return !g || g->gameStart;
    });
    m_riding = GameManager::instance.Get() != nullptr;
    co_return;
  }
  // What the screen flow does when it opens on the menu.
  if (LevelVisitCamera* visit = LevelVisitCamera::instance.Get()) visit->ShowMenuOrLevelVisit();
  gm->CamerSet(false);
  co_await fw::WaitForSeconds(0.25f);
  fw::Log::Debug("autoplay: tap to start on level {}", gm->loadedLevelNumber());
  TapToStart();
  m_riding = true;
}

void AutoplayRider::Touch(int type, glm::vec2 position) {
  if (fw::Input* input = engine().GetSystem<fw::Input>())
    input->Inject(fw::InputEvent::Touch(static_cast<fw::InputEventType>(type), kFinger, position));
}

void AutoplayRider::Update() {
  if (!m_riding) return;
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->AllowPlayerControll) {
    if (m_fingerDown) Touch(static_cast<int>(fw::InputEventType::TouchUp), m_landing);
    m_fingerDown = false;
    if (gm && !gm->gameStart) m_riding = false;  // the race is over
    return;
  }
  Drive();
}

fw::SplineComputer* AutoplayRider::TrackToFollow(const glm::vec3& position) {
  GameManager* gm = GameManager::instance.Get();
  LevelData* level = gm ? gm->levelData.Get() : nullptr;
  if (!level) return nullptr;
  auto distanceTo = [&](fw::SplineComputer* s) { return glm::distance(s->Project(position).position, position); };
  fw::SplineComputer* best = m_track.Get();
  float bestDistance = best ? distanceTo(best) - 1.5f : 1e30f;  // keep the current track unless clearly off it
  auto consider = [&](fw::SplineComputer* s) {
    if (!s || s->PointCount() < 2 || s == m_track.Get()) return;
    float d = distanceTo(s);
    if (d < bestDistance) {
      best = s;
      bestDistance = d;
    }
  };
  consider(level->splineComputer.Get());
  for (auto& part : level->parts) consider(part.Get());
  m_track = best;
  return best;
}

void AutoplayRider::Drive() {
  Dunmere::ForwardCharacterMover* mover = GameManager::PlayerMover();
  if (!mover) return;
  const fw::Screen& screen = engine().screen();
  const float width = static_cast<float>(screen.width);
  m_landing = glm::vec2(width * 0.5f, screen.height * 0.3f);
  const fw::Time& t = time();
  glm::vec3 pos = mover->transform().position();
  glm::vec3 forward = mover->transform().forward();

  // Ground speed as the mover really covers it (its distances use the smoothed frame time).
  float stepsPerSecond = t.fixedDeltaTime > 0 ? 1.0f / t.fixedDeltaTime : 50.0f;
  float groundSpeed = mover->CurrentSpeed() * t.smoothDeltaTime * stepsPerSecond;

  bool hold = true;
  float deflection = 0;
  if (fw::SplineComputer* track = TrackToFollow(pos)) {
    double p = track->Project(pos).percent;
    float lookAhead = (4.0f + 5.0f * skill) + groundSpeed * (0.25f + 0.15f * skill);
    glm::vec3 target = track->EvaluatePosition(track->Travel(p, lookAhead));
    // Near the end of the track the finish object is what to hit.
    if (!m_finishSearched) {
      m_finishSearched = true;
      for (ItemTag* tag : engine().world().FindObjectsOfType<ItemTag>())
        if (tag->type == ItemType::Finish) m_finish = tag->gameObject();
    }
    if (fw::GameObject* finish = m_finish.Get())
      if (glm::distance(finish->transform().position(), pos) < lookAhead * 2.0f) target = finish->transform().position();
    float error = HeadingError(forward, target - pos);
    float gain = 0.6f + 0.6f * skill;
    deflection = std::clamp(error / 20.0f * gain, -1.0f, 1.0f);

    // Coast when the bend ahead needs more turn than the bicycle has at this speed.
    double span = 30.0;
    glm::vec3 a = track->Evaluate(track->Travel(p, 2.0)).forward;
    glm::vec3 b = track->Evaluate(track->Travel(p, span)).forward;
    float bend = std::abs(glm::radians(HeadingError(a, b)));
    float turnRate = glm::radians(mover->maxRotationSpeed) * (0.55f + 0.3f * skill);
    float safeSpeed = bend > 1e-3f ? turnRate * static_cast<float>(span) / bend : 1e9f;
    if (groundSpeed > safeSpeed && std::abs(error) < 6.0f) hold = false;
  }

  // A wobble that grows as skill drops.
  if (t.time >= m_nextWobble) {
    m_nextWobble = t.time + 0.4;
    m_wobble = engine().random().Range(-1.0f, 1.0f) * (1.0f - skill) * 0.35f;
  }
  deflection = std::clamp(deflection + m_wobble, -1.0f, 1.0f);

  // Stuck against something: pull hard to one side for a moment.
  if (groundSpeed < 1.5f && m_fingerDown && mover->CurrentSpeed() > 5.0f) {
    if (m_stuckSince < 0) m_stuckSince = t.time;
    if (t.time - m_stuckSince > 0.5) deflection = std::fmod(t.time, 2.0) < 1.0 ? 1.0f : -1.0f;
  } else {
    m_stuckSince = -1;
  }

  using fw::InputEventType;
  if (!hold) {
    if (m_fingerDown) Touch(static_cast<int>(InputEventType::TouchUp), m_landing);
    m_fingerDown = false;
    return;
  }
  if (!m_fingerDown) {
    Touch(static_cast<int>(InputEventType::TouchDown), m_landing);
    m_fingerDown = true;
    m_dragStarted = false;
    return;
  }
  float x = m_landing.x + deflection * width * 0.5f;
  if (!m_dragStarted) {
    // A drag counts once the finger has travelled past the threshold from where it landed.
    if (mover->isDragging) m_dragStarted = true;
    else if (std::abs(x - m_landing.x) <= mover->dragThreshold + 1.0f)
      x = m_landing.x + (deflection < 0 ? -1.0f : 1.0f) * (mover->dragThreshold + 2.0f);
  }
  Touch(static_cast<int>(InputEventType::TouchMove), glm::vec2(x, m_landing.y));
}
