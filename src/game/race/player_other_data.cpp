/*
 * Switches a bicycle's visible rider and hands, and hands its body to physics or takes it back.
 * Both Enable methods share one helper but pass separate lists, so changing the biker leaves the
 * hands as they were. StartPlayer and StopPlayer do nothing while no body is set.
 */
#include "game/race/player_other_data.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

void PlayerOtherData::Describe(fw::TypeBuilder<PlayerOtherData>& t) {
  t.Field("bikers", &PlayerOtherData::bikers)
      .Field("Hands", &PlayerOtherData::Hands)
      .Field("rb", &PlayerOtherData::rb)
      .Method("EnableBiker", &PlayerOtherData::EnableBiker)
      .Method("EnableHand", &PlayerOtherData::EnableHand)
      .Method("StartPlayer", &PlayerOtherData::StartPlayer)
      .Method("StopPlayer", &PlayerOtherData::StopPlayer);
}
FW_REGISTER_COMPONENT(PlayerOtherData)

namespace {

// Hides all entries before showing one. With three items, index 1 leaves the second active, while
// -1 or 3 leaves none.
void ShowOnly(std::vector<fw::Ref<fw::GameObject>>& items, int index) {
  for (auto& item : items)
    if (fw::GameObject* go = item.Get()) go->SetActive(false);
  if (index >= 0 && index < static_cast<int>(items.size()))
    if (fw::GameObject* go = items[index].Get()) go->SetActive(true);
}

}  // namespace

void PlayerOtherData::Start() {
  // A body bound in the scene takes precedence over this lookup.
  if (!rb) rb = gameObject()->GetComponent<fw::Rigidbody>();
}

void PlayerOtherData::EnableBiker(int index) { ShowOnly(bikers, index); }
void PlayerOtherData::EnableHand(int index) { ShowOnly(Hands, index); }

void PlayerOtherData::StartPlayer() {
  if (fw::Rigidbody* body = rb.Get()) body->SetKinematic(false);
}

void PlayerOtherData::StopPlayer() {
  if (fw::Rigidbody* body = rb.Get()) body->SetKinematic(true);
}
