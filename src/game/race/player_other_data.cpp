#include "game/race/player_other_data.h"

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

void PlayerOtherData::Start() {}
void PlayerOtherData::EnableBiker(int) {}
void PlayerOtherData::EnableHand(int) {}
void PlayerOtherData::StartPlayer() {}
void PlayerOtherData::StopPlayer() {}
