/*
 * Turns a component's play calls into voices of the engine's audio system, keeping only the main
 * clip's voice id and a pause flag. One-shots are not remembered here; the system finds them by
 * their owner. The system reads the public fields again for each rendered frame, so nothing here
 * has to push volume or pitch changes.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace fw {

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
      .Field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause);
}

AudioSystem* AudioSource::System() const { return engine().GetSystem<AudioSystem>(); }

void AudioSource::Play() {
  AudioSystem* audio = System();
  if (!audio) return;
  if (!isActiveAndEnabled()) {
    Log::Write(LogLevel::Warning, gameObject()->name, "Play: the audio source is disabled or inactive; nothing plays");
    return;
  }
  // The old main voice goes before UnPause, so it is not resumed just to be stopped; held
  // one-shots do resume. A null clip therefore still ends the previous sound.
  audio->StopVoice(m_main);
  m_main = 0;
  UnPause();
  if (!clip) return;
  m_main = audio->StartVoice(*this, clip, false, 1.0f);
}

void AudioSource::Stop() {
  m_main = 0;
  m_paused = false;
  if (AudioSystem* audio = System()) audio->StopVoices(*this);
}

void AudioSource::Pause() {
  m_paused = true;
  if (AudioSystem* audio = System()) audio->SetSourcePaused(*this, true);
}

void AudioSource::UnPause() {
  if (!m_paused) return;
  m_paused = false;
  if (AudioSystem* audio = System()) audio->SetSourcePaused(*this, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& oneShotClip, float volumeScale) {
  AudioSystem* audio = System();
  if (!audio) return;
  if (!oneShotClip) {
    Log::Write(LogLevel::Warning, gameObject()->name, "PlayOneShot: no clip given");
    return;
  }
  if (!isActiveAndEnabled()) {
    Log::Write(LogLevel::Warning, gameObject()->name, "PlayOneShot: the audio source is disabled or inactive; nothing plays");
    return;
  }
  // A new voice starts unpaused, so the flag must be cleared first, or isPlaying would stay false
  // while it sounds. A held main clip resumes too.
  UnPause();
  audio->StartVoice(*this, oneShotClip, true, volumeScale);
}

bool AudioSource::isPlaying() const {
  if (m_paused) return false;
  AudioSystem* audio = System();
  return audio && audio->HasActiveVoice(*this);
}

float AudioSource::time() const {
  AudioSystem* audio = System();
  // m_main is not reset when the clip runs out; the system answers 0 for an id it no longer holds.
  return audio ? static_cast<float>(audio->VoiceTime(m_main)) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
  if (AudioSystem* audio = System()) audio->SeekVoice(m_main, seconds);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

FW_REGISTER_COMPONENT(AudioSource)

}  // namespace fw
