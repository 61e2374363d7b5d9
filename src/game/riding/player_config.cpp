/*
 * Registers the bicycle's two animated parts under their field names.
 */
#include "game/riding/player_config.h"

void PlayerConfig::Describe(fw::TypeBuilder<PlayerConfig>& t) {
  t.Field("frontWheel", &PlayerConfig::frontWheel).Field("handlePivot", &PlayerConfig::handlePivot);
}
FW_REGISTER_COMPONENT(PlayerConfig)
