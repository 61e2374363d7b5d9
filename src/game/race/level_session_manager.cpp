/*
 * Clears the flag for each new engine, so a second one in the same process starts like a fresh
 * launch.
 */
#include "game/race/level_session_manager.h"

#include "engine/core/run_statics.h"

FW_RESET_WITH_EACH_ENGINE([] { LevelSessionManager::hasLevelStarted = false; });
