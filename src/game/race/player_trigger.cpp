#include "game/race/player_trigger.h"

#include "game/race/item_tag.h"

void PlayerTrigger::Describe(fw::TypeBuilder<PlayerTrigger>&) {}
FW_REGISTER_COMPONENT(PlayerTrigger)

void PlayerTrigger::OnTriggerEnter(fw::Collider&) {}
void PlayerTrigger::OnControllerColliderHit(const fw::ControllerColliderHit&) {}
void PlayerTrigger::PlayerCollision(ItemTag*) {}
void PlayerTrigger::ApplyForceToFinishObject(fw::GameObject&) {}
