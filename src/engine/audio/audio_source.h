#pragma once
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_mixer_group.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

class AudioSystem;

/// A sound emitter on an object: one main clip (Play, Pause, Stop, loop, time) plus any number
/// of overlapping one-shots. 3D sound comes from the object's world position, blended with 2D
/// by spatialBlend, and fades linearly from full at minDistance to silence at maxDistance (the
/// farthest it is heard). Volume and pitch changes apply to the sounds already playing, on the
/// next rendered frame. Nothing plays while the component is disabled: disabling stops every
/// sound of the source, enabling plays the clip again when playOnAwake is set. Without an
/// AudioSystem on the engine nothing plays and isPlaying() stays false. Main thread only.
class AudioSource : public Component {
  FW_COMPONENT(AudioSource)
 public:
  static void Describe(TypeBuilder<AudioSource>& t);

  std::shared_ptr<const AudioClip> clip;
  float volume = 1;       ///< 0..1
  float pitch = 1;        ///< playback speed factor; clamped to [0.01, 10]
  bool loop = false;
  bool mute = false;      ///< keeps playing, silently
  bool playOnAwake = true;
  float spatialBlend = 0;  ///< 0: 2D (no distance, centred), 1: fully 3D
  float minDistance = 1;   ///< world units within which the sound is at full volume
  float maxDistance = 500; ///< world units beyond which it is silent
  AudioMixerGroup outputAudioMixerGroup;
  /// Keeps playing while the listener is paused (menu clicks on the pause screen).
  bool ignoreListenerPause = false;

  /// Plays the clip from its start (restarts it if it plays).
  void Play();
  /// Stops the clip and every one-shot.
  void Stop();
  /// Holds the clip and the one-shots where they are; UnPause (or Play) goes on.
  void Pause();
  void UnPause();
  /// Plays another clip over whatever plays, at volume × volumeScale; several may overlap
  /// (eight per source at most: the oldest gives way).
  void PlayOneShot(const std::shared_ptr<const AudioClip>& oneShotClip, float volumeScale = 1.0f);

  /// True while the clip or a one-shot plays and the source is not paused (a paused listener
  /// does not change it).
  bool isPlaying() const;
  /// The clip's playback position in seconds; 0 when it does not play.
  float time() const;
  void SetTime(float seconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  AudioSystem* System() const;
  VoiceId m_main = 0;
  bool m_paused = false;
};

}  // namespace fw
