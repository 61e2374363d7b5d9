/*
 * Hands a vibration request to the platform layer, replacing any negative amplitude with 255.
 */
#include "game/audio/vibration.h"

#include "engine/device/haptics.h"

namespace Pemberlin::Essentials::Haptic {

void Vibration::Vibrate(int64_t milliseconds, int amplitude, bool /*cancel*/) {
  fw::Haptics::Vibrate(milliseconds, amplitude < 0 ? 255 : amplitude);
}

}  // namespace Pemberlin::Essentials::Haptic
