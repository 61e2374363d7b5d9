/*
 * Passes the QualityKiller class to the engine's component registration macro.
 */
#include "game/performance/quality_killer.h"

FW_REGISTER_COMPONENT(QualityKiller)
