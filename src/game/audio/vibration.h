#pragma once
#include <cstdint>

namespace Pemberlin::Essentials::Haptic {

/// The game's one way to vibrate. Amplitude -1 is the strongest the device has (255).
class Vibration {
 public:
  static void Vibrate(int64_t milliseconds, int amplitude = -1, bool cancel = false);
};

}  // namespace Pemberlin::Essentials::Haptic
