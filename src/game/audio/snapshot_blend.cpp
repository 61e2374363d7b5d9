/*
 * Controls one positional sound: how far it carries, which clip it holds and whether it is heard,
 * along with the range of the player detector tied to it. Configure copies an effector's settings
 * in, SetAudioClip loads the clip and SetActivateAudio makes it audible or silent.
 */
#include "game/audio/snapshot_blend.h"

#include "engine/physics/sphere_collider.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "game/audio/player_detector.h"

namespace Pemberlin::Essentials::Audio {

void SnapshotBlend::Describe(fw::TypeBuilder<SnapshotBlend>& t) {
  t.Field("playerDetector", &SnapshotBlend::playerDetector)
      .Field("audioMixer", &SnapshotBlend::audioMixer)
      .Field("transitionDuration", &SnapshotBlend::transitionDuration, fw::AtLeast(0))
      .Field("m_sphereCollider", &SnapshotBlend::m_sphereCollider)
      .Field("Range", &SnapshotBlend::Range, fw::AtLeast(0))
      .Field("m_audioSource", &SnapshotBlend::m_audioSource)
      .Field("snapshots", &SnapshotBlend::snapshots)
      .Field("AddAudioDelay", &SnapshotBlend::AddAudioDelay)
      .Field("Delay", &SnapshotBlend::Delay, fw::AtLeast(0))
      .Method("SetActivateAudio", &SnapshotBlend::SetActivateAudio);
}
FW_REGISTER_COMPONENT(SnapshotBlend)

void SnapshotBlend::Awake() {
  // A source assigned in the scene is kept; otherwise the one on this object is used.
  if (!m_audioSource) m_audioSource = GetComponent<fw::AudioSource>();
  SetEffectRange(Range);
}

void SnapshotBlend::SetEffectRange(float range) {
  Range = range;
  if (fw::AudioSource* s = m_audioSource.Get()) s->maxDistance = range;
}

float SnapshotBlend::DetectionRange() const {
  PlayerDetector* d = playerDetector.Get();
  // Zero stands for no detector, as well as for a detector with a zero range.
  return d ? d->DetectionRange() : 0.0f;
}

void SnapshotBlend::SetDetectionRange(float range) {
  if (PlayerDetector* d = playerDetector.Get()) d->SetDetectionRange(range);
}

void SnapshotBlend::SetAudioClip(const std::shared_ptr<const fw::AudioClip>& audioClip) {
  fw::AudioSource* s = m_audioSource.Get();
  if (!s) return;
  s->clip = audioClip;
  // Looping is decided only here, so AddAudioDelay must be set, as by Configure, before the clip
  // is.
  s->loop = !AddAudioDelay;
}

void SnapshotBlend::SetActivateAudio(bool activate) {
  _activateAudio = activate;
  fw::AudioSource* s = m_audioSource.Get();
  if (!s) return;
  if (!activate) {
    // Silenced by muting, not stopping, so a clip still running is picked up mid-way on the next
    // activation, while one that has ended starts again.
    s->mute = true;
    return;
  }
  if (!s->isPlaying()) s->Play();
  s->mute = false;
}

void SnapshotBlend::Configure(const SoundEffector& effector) {
  SetEffectRange(effector.AudioEffectRange);
  Delay = effector.Delay;
  AddAudioDelay = effector.AllowAudioDelay;
  SetDetectionRange(effector.PlayerDetectionRange);
}

}  // namespace Pemberlin::Essentials::Audio
