#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_mixer_snapshot.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/audio/sound_effector.h"

namespace fw {
class AudioClip;
class AudioMixer;
class AudioSource;
class SphereCollider;
}  // namespace fw

namespace Pemberlin::Essentials::Audio {

class PlayerDetector;

/// A sound bound to a place: a 3D source heard within its effect range that can be switched on
/// and off, with a player detector around it.
class SnapshotBlend : public fw::Component {
  FW_COMPONENT(SnapshotBlend)
 public:
  fw::Ref<PlayerDetector> playerDetector;
  std::shared_ptr<fw::AudioMixer> audioMixer;
  float transitionDuration = 0.5f;
  fw::Ref<fw::SphereCollider> m_sphereCollider;
  fw::Ref<fw::AudioSource> m_audioSource;
  std::vector<fw::AudioMixerSnapshot> snapshots;

  static void Describe(fw::TypeBuilder<SnapshotBlend>& t);
  void Awake() override;

  float EffectRange() const { return Range; }
  void SetEffectRange(float range);
  float DetectionRange() const;
  void SetDetectionRange(float range);
  bool AllowAudioDelay() const { return AddAudioDelay; }
  void SetAllowAudioDelay(bool allow) { AddAudioDelay = allow; }
  float AudioDelay() const { return Delay; }
  void SetAudioDelay(float delay) { Delay = delay; }
  bool ActivateAudio() const { return _activateAudio; }
  void SetActivateAudio(bool activate);
  void SetAudioClip(const std::shared_ptr<const fw::AudioClip>& audioClip);
  /// Takes ranges and delay from a place's description.
  void Configure(const SoundEffector& effector);

 private:
  float Range = 20.0f;
  bool AddAudioDelay = false;
  float Delay = 0.0f;
  bool _activateAudio = false;
  bool _canPlay = true;
  bool playerInside = false;
};

}  // namespace Pemberlin::Essentials::Audio
