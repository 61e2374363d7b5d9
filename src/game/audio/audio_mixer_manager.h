#pragma once
#include "engine/audio/audio_mixer_snapshot.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace Pemberlin::Essentials::Audio {

/// Moves the game mixer between its authored snapshots: paused and unpaused, and a short dip
/// when the player is hit. Transitions run in real time, so they also move while the game is
/// paused.
class AudioMixerManager : public fw::Component {
  FW_COMPONENT(AudioMixerManager)
 public:
  fw::AudioMixerSnapshot DefaultSnapshot;
  float DefaultDuration = 0.3f;
  fw::AudioMixerSnapshot HitSnapshot;
  float HitDuration = 0.1f;
  fw::AudioMixerSnapshot PausedSnapshot;
  float PausedDuration = 0.2f;
  fw::AudioMixerSnapshot UnpausedSnapshot;
  float UnpausedDuration = 0.2f;

  static void Describe(fw::TypeBuilder<AudioMixerManager>& t);

  bool Paused() const { return _paused; }
  void SetPaused(bool paused);
  /// Dips into the hit snapshot and comes back to the default one. A hit while the dip runs
  /// starts it again from where the mixer is.
  void PlayerHit();
  bool hitRunning() const { return m_hitRunning; }

 private:
  fw::Routine HitRoutine();
  fw::RoutineHandle _hitCoroutine;
  bool _paused = false;
  bool m_hitRunning = false;
};

}  // namespace Pemberlin::Essentials::Audio
