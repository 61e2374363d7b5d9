#include "game/race/player_trigger.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/controller_collider_hit.h"
#include "engine/physics/rigidbody.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/race_session.h"
#include "game/race/scene_calls.h"

void PlayerTrigger::Describe(fw::TypeBuilder<PlayerTrigger>&) {}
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
    case ItemType::Finish: {
      if (!gm || !gm->gameStart) return;
      ApplyForceToFinishObject(*itemTag->gameObject());
      for (const ScheduledCall& call : FinishCalls(gm->Level())) {
        if (call.type == "GameManager") gm->Invoke(call.method, call.delay);
        else SceneCalls::Invoke(call.type, call.method, call.delay);
      }
      break;
    }
    case ItemType::AI: {
      fw::Log::Debug("Player Trigger Wiht Enemy");
      fw::GameObject* opponent = itemTag->gameObject();
      SceneCalls::Call(SceneCalls::FindOn(*opponent, Calls::StopAndHit.type), Calls::StopAndHit);
      fw::ObjectId id = opponent->id();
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

void PlayerTrigger::ApplyForceToFinishObject(fw::GameObject& finish) {
  fw::Rigidbody* body = finish.GetComponent<fw::Rigidbody>();
  if (!body) return;
  GameManager* gm = GameManager::instance.Get();
  fw::Log::Debug("Finish RigidBody is Working on {}", gm ? gm->Level() - 1 : 0);
  body->SetUseGravity(true);
  body->SetConstraints(fw::RigidbodyConstraints::FreezeRotationX | fw::RigidbodyConstraints::FreezeRotationZ);
  glm::vec3 push = glm::normalize(transform().forward() + 0.3f * glm::vec3(0, 1, 0));
  body->AddForce(push * 5000.0f, fw::ForceMode::Impulse);
}
