#include "game/riding/autoplay_rider.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/spline/spline_computer.h"
#include "engine/ui/button.h"
#include "game/race/boosters_manager.h"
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
      .Field("boostChance", &AutoplayRider::boostChance)
      .Field("boostAfter", &AutoplayRider::boostAfter)
      .Field("tapToStart", &AutoplayRider::tapToStart);
}
FW_REGISTER_COMPONENT(AutoplayRider)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method Gameplay{"UIManager", "Gameplay"};
}  // namespace Calls

// Speed down to which a rider far off its line coasts before it steers back, units/s: at full
// lock this turns in a circle of about 16 units. Closer to the target it slows further, to a
// turn radius of about half the distance.
constexpr float kRecoverySpeed = 25.0f;
constexpr float kRecoveryPerUnit = 0.8f;
constexpr float kRecoveryNear = 20.0f;

fw::GameObject* FindInactive(fw::World& world, std::string_view name) {
  for (fw::GameObject* go : world.AllObjects())
    if (go->name == name) return go;
  return nullptr;
}

}  // namespace

void AutoplayRider::TapToStart() {
  // The tap-to-start control calls the screen flow's gameplay step; without a screen flow in the
  // scene its race-start steps are taken here, and the menu gives way to the gameplay panel.
  if (SceneCalls::Call(Calls::Gameplay)) return;
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  if (fw::GameObject* menu = gm->engine().world().Find("Main Menu")) menu->SetActive(false);
  if (fw::GameObject* hud = FindInactive(gm->engine().world(), "Gameplay")) hud->SetActive(true);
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

AutoplayRider::Habits AutoplayRider::HabitsFor(float skill) {
  const float s = std::clamp(skill, 0.0f, 1.0f), clumsy = 1.0f - s;
  Habits h;
  h.reactionSeconds = 0.04f + 0.14f * clumsy;
  h.comfortTurn = 0.15f + 0.75f * s;
  h.bendSpan = 30.0f + 25.0f * clumsy;
  h.coastUntil = 1.0f - 0.3f * clumsy;
  h.liftsPerSecond = 0.2f * clumsy;
  h.liftSeconds = 0.1f + 1.2f * clumsy;
  h.rampChance = std::min(1.0f, 0.2f + s);
  return h;
}

float AutoplayRider::BoostChance(float skill, float chance) {
  return chance * std::clamp((skill - 0.3f) / 0.6f, 0.0f, 1.0f);
}

void AutoplayRider::Start() {
  m_rng.seed(static_cast<uint32_t>(engine().random().engine()()));
  StartRoutine(Ride());
}

fw::Routine AutoplayRider::Ride() {
  skill = std::clamp(skill, 0.0f, 1.0f);
  m_habits = HabitsFor(skill);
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
  MaybeBoost();
}

void AutoplayRider::MaybeBoost() {
  double now = engine().time().time;
  if (m_controlSince < 0) m_controlSince = now;
  if (!m_boostDecided) {
    m_wantsBoost = std::uniform_real_distribution<float>(0.0f, 1.0f)(m_rng) < BoostChance(skill, boostChance);
    m_boostDecided = true;
    fw::Log::Debug("autoplay: {} the sprint booster in this race", m_wantsBoost ? "will press" : "will not press");
  }
  if (!m_wantsBoost || now - m_controlSince < boostAfter) return;
  m_wantsBoost = false;
  // The button as the gameplay screen has it: pressed only while it is there to press.
  GameManager* gm = GameManager::instance.Get();
  BoostersManager* boosters = gm ? gm->boostersManager.Get() : nullptr;
  fw::GameObject* btn = boosters ? boosters->sprintBoosterBtn.Get() : nullptr;
  auto* button = btn && btn->activeInHierarchy() ? btn->GetComponent<fw::ui::Button>() : nullptr;
  if (!button) {
    fw::Log::Debug("autoplay: no sprint booster button to press");
    return;
  }
  fw::Log::Debug("autoplay: presses the sprint booster");
  button->Press();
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

bool AutoplayRider::GoesForRamp(fw::GameObject* ramp) {
  for (auto& [ref, goes] : m_rampDecisions)
    if (ref.Get() == ramp) return goes;
  // Decided once, when the ramp first comes into view: a rider who let one go by does not
  // swerve for it a moment later.
  bool goes = std::uniform_real_distribution<float>(0.0f, 1.0f)(m_rng) < m_habits.rampChance;
  m_rampDecisions.emplace_back(ramp, goes);
  return goes;
}

float AutoplayRider::Delayed(double now, float deflection) {
  // The finger acts on what the eyes asked for a reaction time ago.
  m_wanted.emplace_back(now, deflection);
  const double due = now - m_habits.reactionSeconds;
  while (m_wanted.size() > 1 && m_wanted[1].first <= due) m_wanted.pop_front();
  return m_wanted.front().second;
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

  const float speed = mover->CurrentSpeed();

  bool hold = true;
  float deflection = 0;
  if (fw::SplineComputer* track = TrackToFollow(pos)) {
    double p = track->Project(pos).percent;
    float lookAhead = (4.0f + 5.0f * skill) + speed * (0.25f + 0.15f * skill);
    glm::vec3 target = track->EvaluatePosition(track->Travel(p, lookAhead));
    // Near the end of the track the finish object is what to hit.
    if (!m_finishSearched) {
      m_finishSearched = true;
      for (ItemTag* tag : engine().world().FindObjectsOfType<ItemTag>()) {
        if (tag->type == ItemType::Finish) m_finish = tag->gameObject();
        // A ramp's parts may carry the tag too: keep the outermost tagged object only.
        fw::Transform* parent = tag->transform().parent();
        ItemTag* outer = parent ? parent->gameObject()->GetComponent<ItemTag>() : nullptr;
        if (tag->type == ItemType::Jump && !(outer && outer->type == ItemType::Jump)) m_ramps.push_back(tag->gameObject());
      }
    }
    // Once it has been aimed at, the finish object stays the aim, also when it was missed and
    // lies behind.
    if (fw::GameObject* finish = m_finish.Get()) {
      if (glm::distance(finish->transform().position(), pos) < lookAhead * 2.0f) m_goingForFinish = true;
      if (m_goingForFinish) target = finish->transform().position();
    }
    // Ramps are worth taking: a ramp just ahead, near the line being ridden, becomes the aim
    // of a rider who goes for it.
    for (auto& ref : m_ramps) {
      fw::GameObject* ramp = ref.Get();
      if (!ramp) continue;
      glm::vec3 d = ramp->transform().position() - pos;
      d.y = 0;
      float along = glm::dot(d, forward);
      if (along < 4.0f || along > 30.0f + 10.0f * skill) continue;
      if (std::abs(HeadingError(forward, d)) > 20.0f) continue;
      if (!GoesForRamp(ramp)) continue;
      target = ramp->transform().position();
      break;
    }
    float error = HeadingError(forward, target - pos);
    float gain = 0.6f + 0.6f * skill;
    deflection = std::clamp(error / 20.0f * gain, -1.0f, 1.0f);

    // Coast when the bend ahead needs more turn than the rider trusts itself with at this
    // speed; once coasting, until the speed is well under that.
    double span = m_habits.bendSpan;
    glm::vec3 a = track->Evaluate(track->Travel(p, 2.0)).forward;
    glm::vec3 b = track->Evaluate(track->Travel(p, span)).forward;
    float bend = std::abs(glm::radians(HeadingError(a, b)));
    float turnRate = glm::radians(mover->maxRotationSpeed) * m_habits.comfortTurn;
    float safeSpeed = bend > 1e-3f ? turnRate * static_cast<float>(span) / bend : 1e9f;
    if (m_coasting) m_coasting = speed > safeSpeed * m_habits.coastUntil;
    else m_coasting = speed > safeSpeed && std::abs(error) < 6.0f;
    if (m_coasting) hold = false;
    // Far off the line (or circling a target too close to reach at speed): let the speed
    // drop until the turn fits inside the distance to the target, then pedal again with the
    // bar turned, until the line is in front again. Only a finger on the screen steers, so
    // the coasts are kept apart by a band rather than flickering with every frame.
    if (!m_recovering) m_recovering = std::abs(error) > 40.0f;
    else if (std::abs(error) < 15.0f) m_recovering = m_recoveryCoast = false;
    // Close to the target it keeps pedalling at full lock: coasting there would stop the
    // turn, and at the low speed it has by then the turn fits anyway.
    const float toTarget = glm::distance(target, pos);
    if (m_recovering && toTarget > kRecoveryNear) {
      float recovery = std::clamp(toTarget * kRecoveryPerUnit, 3.0f, kRecoverySpeed);
      if (speed > recovery * 1.6f) m_recoveryCoast = true;
      else if (speed <= recovery) m_recoveryCoast = false;
      if (m_recoveryCoast) hold = false;
    }
  }

  // A wobble that grows as skill drops.
  if (t.time >= m_nextWobble) {
    m_nextWobble = t.time + 0.4;
    m_wobble = std::uniform_real_distribution<float>(-1.0f, 1.0f)(m_rng) * (1.0f - skill) * 0.35f;
  }
  deflection = Delayed(t.time, std::clamp(deflection + m_wobble, -1.0f, 1.0f));

  // Now and then a clumsy rider's finger comes off the screen for a moment.
  if (m_habits.liftsPerSecond > 0) {
    if (m_nextLift < 0)
      m_nextLift = t.time + std::exponential_distribution<double>(m_habits.liftsPerSecond)(m_rng);
    if (t.time >= m_nextLift) {
      m_liftUntil = t.time + std::uniform_real_distribution<double>(0.2, 0.2 + m_habits.liftSeconds)(m_rng);
      m_nextLift = m_liftUntil + std::exponential_distribution<double>(m_habits.liftsPerSecond)(m_rng);
    }
    if (t.time < m_liftUntil) hold = false;
  }

  // Stuck against something (the mover's speed stays up while it goes nowhere): pull hard to
  // one side for a moment, the other side the next time.
  if (t.time - m_progressAt >= 0.5) {
    glm::vec3 moved = pos - m_progressFrom;
    moved.y = 0;
    if (glm::length(moved) < 2.0f && speed > 5.0f && m_fingerDown && t.time >= m_unstickUntil) {
      m_unstickSide = -m_unstickSide;
      m_unstickUntil = t.time + 1.2;
    }
    m_progressFrom = pos;
    m_progressAt = t.time;
  }
  if (t.time < m_unstickUntil) deflection = m_unstickSide;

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
    m_pressedAtStep = t.fixedStepCount;
    return;
  }
  // The finger stays where it landed until a physics step has seen it land: moved before
  // that, the mover would take the moved point as the landing and the drag would start there.
  if (t.fixedStepCount == m_pressedAtStep) return;
  // The reach the wanted turn needs at the saved steering sensitivity: the autopilot rides the
  // same whatever the player chose.
  float x = m_landing.x + deflection * width * 0.5f / mover->steeringSensitivity();
  if (!m_dragStarted) {
    // A drag counts once the finger has travelled past the threshold from where it landed.
    if (mover->isDragging) m_dragStarted = true;
    else if (std::abs(x - m_landing.x) <= mover->dragThreshold + 1.0f)
      x = m_landing.x + (deflection < 0 ? -1.0f : 1.0f) * (mover->dragThreshold + 2.0f);
  }
  Touch(static_cast<int>(InputEventType::TouchMove), glm::vec2(x, m_landing.y));
}
