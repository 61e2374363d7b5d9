#include "game/race/pref_keys.h"
