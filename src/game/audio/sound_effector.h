#pragma once

namespace Pemberlin::Essentials::Audio {

/// How a place in the world sounds: how far it is heard, how close the player must come, and
/// whether it plays once per delay instead of looping.
struct SoundEffector {
  float AudioEffectRange = 20.0f;
  float PlayerDetectionRange = 10.0f;
  bool AllowAudioDelay = false;
  float Delay = 0.0f;
};

}  // namespace Pemberlin::Essentials::Audio
