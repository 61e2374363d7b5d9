/*
 * Binds the rank text to its scene-file name.
 */
#include "game/race/player_no.h"

#include "engine/ui/text.h"

void PlayerNo::Describe(fw::TypeBuilder<PlayerNo>& t) { t.Field("playerRank", &PlayerNo::playerRank); }
FW_REGISTER_COMPONENT(PlayerNo)
