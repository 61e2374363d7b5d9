#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class AudioClip;
class AudioSource;
}  // namespace fw

namespace Pemberlin::Essentials::Audio {

/// The game scene's one owner of music and sound effects: a table of named clips (some with a
/// vibration), one operation per game sound, and the three persisted switches (effects, music,
/// vibration) with their on/off indicators. The switches are read from the preference store at
/// every use, so a change made by the settings panel counts at once.
class AudioManager : public fw::Component {
  FW_COMPONENT(AudioManager)
 public:
  struct Audio_Clip {
    std::string Name;
    bool AllowHaptic = false;
    int64_t Haptic = 0;  ///< milliseconds
    std::shared_ptr<const fw::AudioClip> Clip;
  };

  /// Table positions used by the fixed-position operations.
  static constexpr int FreeWheelSlot = 10, PedallingSlot = 11, GameplayMusicSlot = 12, MenuMusicSlot = 13,
                       TapAndGoSlot = 14, GunShotSlot = 15;

  static constexpr const char* SFXPref = "Sfx";
  static constexpr const char* MUSICPref = "Music";
  static constexpr const char* VIBRATIONPref = "Haptic";

  static inline fw::Ref<AudioManager> Manager;

  fw::Ref<fw::AudioSource> m_musicAudioSource;
  fw::Ref<fw::AudioSource> m_sfxAudioSource;
  fw::Ref<fw::AudioSource> audioSourceHit;
  fw::Ref<fw::AudioSource> m_rollingBallAudioSource;
  fw::Ref<fw::AudioSource> PedallingAudioSource;
  std::vector<Audio_Clip> audio_Clips;
  std::vector<fw::Ref<fw::GameObject>> onSFX, offSFX, onMusic, offMusic, onVibration, offVibration;
  std::vector<fw::Ref<fw::AudioSource>> TagAudioSource;

  static void Describe(fw::TypeBuilder<AudioManager>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  fw::AudioSource* RollingBallAudioSource() const;

  bool SFX() const;
  bool Music() const;
  bool VibrationB() const;

  void ButtonClick();
  void TapAndGoSfx();
  void GunShotSFX();
  void ChangeToGameplayMusic();
  void ChangeToMainMenuMusic();
  void PedallingSfx(float currentSpeed, bool play);
  /// PedallingSfx called by name: [speed, play].
  void PedallingSfxArgs(const fw::Json& args);
  /// Volume of the pedalling loop at a speed in the mover's units per second.
  static float PedallingVolume(float currentSpeed);
  void PlayFreeWheelSound(bool _isplay);
  void SetCycleSound(bool isPaused);
  void HitSound();
  void FinishLineSFX();
  void FinishSound();
  void UnlockSFX();
  void PlayOneShot(const std::string& Name);
  void PlayOneShotHit(const std::string& Name);
  void PlayOneShot(const std::shared_ptr<const fw::AudioClip>& clip);
  void PlayOneShot(const std::shared_ptr<const fw::AudioClip>& clip, int64_t haptic);
  void PlaySingelShotOnly(const std::string& Name);
  void PlaySequence(const std::vector<std::string>& Name, const std::vector<float>& Delay);
  void PlaySequence(const std::vector<std::string>& Name);
  std::shared_ptr<const fw::AudioClip> ClipOf(const std::string& Name) const;
  void AddAudioSource(fw::AudioSource* audioSource);
  void SFXToggle();
  void MusicToggle();
  void VibrationToggle();

 private:
  const Audio_Clip* Find(const std::string& name) const;
  const Audio_Clip* Slot(int position) const;
  void PlaySlotOnEffects(int position);
  bool Switch(const char* key) const;
  void Flip(const char* key);
  void ApplySfx();
  void ApplyMusic();
  void ApplyVibration();
  fw::Routine SingleShot(std::string name);
  fw::Routine TimedSequence(std::vector<std::string> names, std::vector<float> delays);
  fw::Routine ChainedSequence(std::vector<std::string> names);

  std::string _oldClipName;
  bool m_warnedShortTable = false;
  bool m_freeWheeling = false;  // on the ground at the start: the first ground report cuts nothing
  double m_lastPedalling = -1;
};

}  // namespace Pemberlin::Essentials::Audio

template <>
struct fw::FieldTraits<Pemberlin::Essentials::Audio::AudioManager::Audio_Clip> {
  static fw::Status Read(const fw::Json& j, Pemberlin::Essentials::Audio::AudioManager::Audio_Clip& out,
                         const fw::FieldContext& ctx);
};
