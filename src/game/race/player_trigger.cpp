/*
 * Turns the player's contacts into race events and ends the race even when the finish object is
 * missed. Trigger and controller hits both go to PlayerCollision, which acts on the kind in the
 * object's ItemTag. FixedUpdate watches for the rider passing the finish plane or running out of
 * time after the line. Touching and missing the object meet in ReachFinish, which applies the
 * line's rule if needed and schedules the closing calls. These paths act only while the race
 * controller's gameStart is set.
 */
#include "game/race/player_trigger.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/controller_collider_hit.h"
#include "engine/physics/rigidbody.h"
#include "engine/spline/spline_computer.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"
#include "game/race/race_session.h"
#include "game/race/scene_calls.h"

void PlayerTrigger::Describe(fw::TypeBuilder<PlayerTrigger>& t) {
  t.Field("finishGraceSeconds", &PlayerTrigger::finishGraceSeconds, fw::AtLeast(0))
      .Field("finishPassReach", &PlayerTrigger::finishPassReach, fw::AtLeast(0));
}
FW_REGISTER_COMPONENT(PlayerTrigger)

namespace {
namespace Calls {
const SceneCalls::Method StopAndHit{"AiController", "StopAndHit"};
}  // namespace Calls
}  // namespace

void PlayerTrigger::OnTriggerEnter(fw::Collider& other) {
  PlayerCollision(other.gameObject()->GetComponent<ItemTag>());
}

void PlayerTrigger::OnControllerColliderHit(const fw::ControllerColliderHit& hit) {
  if (hit.gameObject) PlayerCollision(hit.gameObject->GetComponent<ItemTag>());
}

// The delays all count from the same moment. At level 3 this gives two calls, at 0.25 and 1.5 s;
// at level 4 a third at 1.0 s comes between them.
std::vector<ScheduledCall> PlayerTrigger::FinishCalls(int level) {
  std::vector<ScheduledCall> calls{{"GameManager", "Finish", 0.25f}};
  if (level > 3) calls.push_back({"InternetRestricion", "SetContextToLevelEnd", 1.0f});
  calls.push_back({"UIManager", "SkinUnlock", 1.5f});
  return calls;
}

void PlayerTrigger::PlayerCollision(ItemTag* itemTag) {
  if (!itemTag) return;
  GameManager* gm = GameManager::instance.Get();
  switch (itemTag->type) {
    case ItemType::FinishLine:
      if (gm) gm->FinishLine();
      break;
    case ItemType::Finish:
      ReachFinish(itemTag->gameObject());
      break;
    case ItemType::AI: {
      fw::Log::Debug("Player Trigger Wiht Enemy");
      fw::GameObject* opponent = itemTag->gameObject();
      // Looked up on the touched opponent, so the call goes to that rider's own controller and not
      // to another's.
      SceneCalls::Call(SceneCalls::FindOn(*opponent, Calls::StopAndHit.type), Calls::StopAndHit);
      fw::ObjectId id = opponent->id();
      // Contact can be reported many times for one opponent. The id list limits only the count:
      // the stop call above and the smash display below run on each contact.
      if (std::find(m_hitOpponents.begin(), m_hitOpponents.end(), id) == m_hitOpponents.end()) {
        m_hitOpponents.push_back(id);
        RaceSession::CountHit();
      }
      if (gm) gm->SmashSmashShow();
      break;
    }
    default:
      break;
  }
}

void PlayerTrigger::ReachFinish(fw::GameObject* touched) {
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->gameStart) return;
  // Past the object without the line (it was ridden round): the line's rule first, so the
  // level the finish calls see is the raised one, as always.
  if (!gm->levelWin) gm->FinishLine();
  if (touched) ApplyForceToFinishObject(*touched);
  // Ends the watch in FixedUpdate, which would otherwise schedule the finish calls again on a
  // later step.
  m_finishReached = true;
  // The level is read here, after the line's rule has run, because that can raise it.
  for (const ScheduledCall& call : FinishCalls(gm->Level())) {
    if (call.type == "GameManager") gm->Invoke(call.method, call.delay);
    else SceneCalls::Invoke(call.type, call.method, call.delay);
  }
}

bool PlayerTrigger::FindFinishPlane() {
  if (m_planeSearched) return m_hasPlane;
  GameManager* gm = GameManager::instance.Get();
  LevelData* level = gm ? gm->levelData.Get() : nullptr;
  if (!level) return false;  // not loaded yet: look again next step
  // Set only once a level is there, so the object search runs a single time; later steps reuse its
  // result, including a failed one.
  m_planeSearched = true;
  fw::GameObject* finish = nullptr;
  for (ItemTag* tag : engine().world().FindObjectsOfType<ItemTag>())
    if (tag->type == ItemType::Finish) finish = tag->gameObject();
  if (!finish) {
    fw::Log::Warning("level {}: no finish object; the race ends {} s after the finish line", gm->loadedLevelNumber(),
                     finishGraceSeconds);
    return false;
  }
  m_planePoint = finish->transform().position();
  glm::vec3 along = finish->transform().forward();
  // The track's direction at the nearest point is preferred, as the object itself may be turned
  // any way.
  if (fw::SplineComputer* track = level->splineComputer.Get()) along = track->Project(m_planePoint).forward;
  along.y = 0;
  // A direction that was straight up or down has no horizontal part left and cannot be normalized.
  // No plane is set then, and only the time limit ends a missed finish.
  if (glm::dot(along, along) < 1e-6f) return false;
  m_planeNormal = glm::normalize(along);
  m_hasPlane = true;
  return true;
}

void PlayerTrigger::FixedUpdate() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->gameStart || m_finishReached) return;
  const double now = time().time;
  // Stamped once, on the first step that sees the line crossed; -1 means not yet.
  if (gm->levelWin && m_lineAt < 0) m_lineAt = now;
  bool passed = false;
  if (FindFinishPlane()) {
    glm::vec3 d = transform().position() - m_planePoint;
    // Signed distance along the track with height ignored: negative before the object, positive
    // beyond it.
    float side = glm::dot(glm::vec3(d.x, 0, d.z), m_planeNormal);
    glm::vec3 across = glm::vec3(d.x, 0, d.z) - side * m_planeNormal;
    // A crossing near the object only: other stretches of a winding track may lie beyond the
    // plane, far off to the side.
    passed = m_hasLastSide && m_lastSide < 0 && side >= 0 && glm::length(across) <= finishPassReach;
    // Kept up to date after a crossing too far off as well, so the rider has to get behind the
    // plane again before another can count.
    m_lastSide = side;
    m_hasLastSide = true;
  }
  // Does not depend on the plane. With the default 3 s, a line seen at 60.0 ends the race at 63.0.
  bool late = m_lineAt >= 0 && now - m_lineAt >= finishGraceSeconds;
  if (!passed && !late) return;
  fw::Log::Debug("the finish object was missed; the race ends {}", passed ? "as the rider passes it" : "after the line");
  // Null because nothing was touched, so the finish object is not pushed.
  ReachFinish(nullptr);
}

void PlayerTrigger::ApplyForceToFinishObject(fw::GameObject& finish) {
  fw::Rigidbody* body = finish.GetComponent<fw::Rigidbody>();
  if (!body) return;
  GameManager* gm = GameManager::instance.Get();
  fw::Log::Debug("Finish RigidBody is Working on {}", gm ? gm->Level() - 1 : 0);
  body->SetUseGravity(true);
  // Leaves the object free to spin about its upright axis but not to tip over.
  body->SetConstraints(fw::RigidbodyConstraints::FreezeRotationX | fw::RigidbodyConstraints::FreezeRotationZ);
  // For a level forward direction the push is about 0.96 forwards and 0.29 up, so the impulse is
  // roughly 4789 and 1437.
  glm::vec3 push = glm::normalize(transform().forward() + 0.3f * glm::vec3(0, 1, 0));
  body->AddForce(push * 5000.0f, fw::ForceMode::Impulse);
}
