/*
 * Starts timed transitions between mixer snapshots. SetPaused switches between two of them at
 * once, while PlayerHit runs a routine that goes to the hit snapshot and later returns to the
 * default one. Both act independently, and the latest transition requested is not checked against
 * the pause state.
 */
#include "game/audio/audio_mixer_manager.h"

#include "engine/core/log.h"

namespace Pemberlin::Essentials::Audio {

void AudioMixerManager::Describe(fw::TypeBuilder<AudioMixerManager>& t) {
  t.Field("DefaultSnapshot", &AudioMixerManager::DefaultSnapshot)
      .Field("DefaultDuration", &AudioMixerManager::DefaultDuration, fw::AtLeast(0))
      .Field("HitSnapshot", &AudioMixerManager::HitSnapshot)
      .Field("HitDuration", &AudioMixerManager::HitDuration, fw::AtLeast(0))
      .Field("PausedSnapshot", &AudioMixerManager::PausedSnapshot)
      .Field("PausedDuration", &AudioMixerManager::PausedDuration, fw::AtLeast(0))
      .Field("UnpausedSnapshot", &AudioMixerManager::UnpausedSnapshot)
      .Field("UnpausedDuration", &AudioMixerManager::UnpausedDuration, fw::AtLeast(0))
      .Method("SetPaused", &AudioMixerManager::SetPaused)
      .Method("PlayerHit", &AudioMixerManager::PlayerHit);
}
FW_REGISTER_COMPONENT(AudioMixerManager)

void AudioMixerManager::SetPaused(bool paused) {
  _paused = paused;
  if (paused) PausedSnapshot.TransitionTo(PausedDuration);
  else UnpausedSnapshot.TransitionTo(UnpausedDuration);
  fw::Log::Debug("Paused => {}", paused ? "True" : "False");
}

void AudioMixerManager::PlayerHit() {
  // Stopping the old routine also cancels its pending return to the default snapshot, which would
  // otherwise cut into the new dip.
  if (m_hitRunning) StopRoutine(_hitCoroutine);
  _hitCoroutine = StartRoutine(HitRoutine());
}

fw::Routine AudioMixerManager::HitRoutine() {
  m_hitRunning = true;
  // With the default durations, the dip takes 0.1 s and holds for 0.1 s, then the return takes 0.3
  // s, so m_hitRunning clears after about 0.5 s.
  HitSnapshot.TransitionTo(HitDuration);
  // Hold the dip for as long as it took to get there, then let the mix come back; real time,
  // like the transitions themselves.
  co_await fw::WaitForSecondsRealtime(HitDuration * 2.0f);
  DefaultSnapshot.TransitionTo(DefaultDuration);
  co_await fw::WaitForSecondsRealtime(DefaultDuration);
  m_hitRunning = false;
}

}  // namespace Pemberlin::Essentials::Audio
