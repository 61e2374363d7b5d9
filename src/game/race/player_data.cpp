/*
 * Binds a rider skin's two body objects to their scene-file names.
 */
#include "game/race/player_data.h"

void PlayerData::Describe(fw::TypeBuilder<PlayerData>& t) {
  t.Field("PlayerOrg", &PlayerData::PlayerOrg).Field("GamePlayHand", &PlayerData::GamePlayHand);
}
FW_REGISTER_COMPONENT(PlayerData)
