/*
 * Holds the text keys that code and data share for sound effects; AudioManager compares them
 * exactly with the names in its clip table, so both must be spelled alike.
 */
#pragma once

namespace Pemberlin::Essentials::Audio {

/// Names of the sound-effect clips the game plays by name; level event triggers name them too.
class AUDIO {
 public:
  static constexpr const char* Click = "Click";
  static constexpr const char* Hit = "Hit";
  // The text here is "Win" without a number, unlike its two neighbours.
  static constexpr const char* Win1 = "Win";
  static constexpr const char* Win2 = "Win2";
  static constexpr const char* Win3 = "Win3";
  // Hit and Hit1 are separate entries, and HitSound draws from Hit, Hit1 and Hit2.
  static constexpr const char* Hit1 = "Hit1";
  static constexpr const char* Hit2 = "Hit2";
  static constexpr const char* Hit3 = "Hit3";
  static constexpr const char* Hit4 = "Hit4";
  static constexpr const char* Hit5 = "Hit5";
  static constexpr const char* Boost = "Boost";
  static constexpr const char* FU = "FU";
  static constexpr const char* FreeWheel = "FreeWheel";
  static constexpr const char* Pedalling = "Pedalling";
  static constexpr const char* FinishLine = "FinishLine";
  static constexpr const char* StartConfetti = "StartConfetti";
  static constexpr const char* UnlockItem = "UnlockItem";
  static constexpr const char* Coin = "Coin";
};

}  // namespace Pemberlin::Essentials::Audio
