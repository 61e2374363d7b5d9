#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_clip_cache.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/engine_system.h"
#include "engine/core/object.h"

namespace fw {

class AssetStore;
class AudioClip;
class AudioListener;
class AudioSource;
class Engine;

struct AudioSettings {
  /// Play into the null device whatever the machine has (headless engines always do).
  bool nullDevice = false;
  /// The OpenAL output device by name; empty: the system default.
  std::string deviceName = {};
};

/// The engine's sound: owns the device, the clip and mixer caches, every playing voice and the
/// listener switches. Once a frame, after LateUpdate (the Render hook, so cameras have moved),
/// it advances mixer transitions by the unscaled frame time, recomputes every voice's gain and
/// listener-relative position from its source, hands the frame's real time to the device and
/// retires finished voices. Gains are computed here for every device alike:
///   source volume × one-shot scale × (0 if muted) × distance fade (linear from minDistance to
///   silence at maxDistance, blended by spatialBlend) × mixer group gains × listener volume.
/// Clips are decoded whole when loaded (no streaming: the longest is a 16 s loop).
/// At most device().maxVoices() voices sound at once (32): a new sound takes the place of the
/// oldest one-shot, then of the oldest sound that does not loop; a source keeps eight
/// one-shots at most. Main thread only.
class AudioSystem final : public EngineSystem {
 public:
  static constexpr int kMaxOneShotsPerSource = 8;

  AudioSystem(Engine& engine, std::unique_ptr<AudioDevice> device);
  ~AudioSystem() override;
  const char* name() const override { return "audio"; }
  void Render() override;

  AudioDevice& device() { return *m_device; }
  const AudioDevice& device() const { return *m_device; }

  /// A clip by asset path, cached; never null (a bad file gives a silent clip and one error).
  std::shared_ptr<const AudioClip> LoadClip(std::string_view assetPath);
  /// The clips this engine has loaded (for memory figures and freeing unused ones).
  AudioClipCache& clips() { return m_clips; }
  /// A mixer asset ("Sounds/GameMixer"), cached, its "output" resolved; never null (a bad file
  /// gives AudioMixer::Default and one error). Its transitions advance every frame.
  std::shared_ptr<AudioMixer> LoadMixer(std::string_view assetPath);
  /// Lets a mixer made by code advance its transitions.
  void AddMixer(const std::shared_ptr<AudioMixer>& mixer);
  /// "MixerPath:Group" (a bare path: the mixer's root group). Empty, with an error, if unknown.
  AudioMixerGroup FindGroup(std::string_view reference);
  /// "MixerPath:Snapshot". Empty, with an error, if unknown.
  AudioMixerSnapshot FindSnapshot(std::string_view reference);

  /// The listener switches (AudioListener::SetPause / SetVolume).
  void SetPaused(bool paused);
  bool paused() const { return m_paused; }
  void SetVolume(float volume);
  float volume() const { return m_volume; }

  /// Plays a clip once at a world position, fully 3D, without a source.
  void PlayClipAtPoint(const std::shared_ptr<const AudioClip>& clip, const glm::vec3& position, float volume = 1.0f,
                       float maxDistance = 500.0f, AudioMixerGroup group = {});

  /// A sounding voice as the device was last told about it (tests, the debug overlay).
  struct VoiceInfo {
    VoiceId id = 0;
    std::string clip;
    std::string source;  ///< the source's object name, "" for a clip at a point
    bool oneShot = false;
    VoiceParams params;
    double time = 0;     ///< playback position, seconds
  };
  std::vector<VoiceInfo> Voices() const;

  // AudioSource's side.
  VoiceId StartVoice(AudioSource& source, const std::shared_ptr<const AudioClip>& clip, bool oneShot, float volumeScale);
  void StopVoice(VoiceId voice);
  void StopVoices(const AudioSource& source);
  void SetSourcePaused(const AudioSource& source, bool paused);
  bool IsActive(VoiceId voice) const;
  bool HasActiveVoice(const AudioSource& source) const;
  double VoiceTime(VoiceId voice) const;
  void SeekVoice(VoiceId voice, double seconds);

  // AudioListener's side.
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);

  /// Reads a mixer asset without caching (field reading when no audio system exists).
  static std::shared_ptr<AudioMixer> ReadMixerAsset(AssetStore& assets, std::string_view assetPath);

 private:
  struct Voice {
    VoiceId id = 0;
    Ref<AudioSource> owner;  // empty for a clip at a point
    bool hasOwner = false;
    std::string ownerName;
    std::shared_ptr<const AudioClip> clip;
    bool oneShot = false;
    bool loop = false;
    float volumeScale = 1;
    bool sourcePaused = false;
    uint64_t order = 0;
    VoiceParams params;
    // A clip at a point carries its own emitter.
    glm::vec3 point{0};
    float pointVolume = 1;
    float pointMaxDistance = 500;
    AudioMixerGroup pointGroup;
  };
  struct ListenerPose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
  };
  ListenerPose CurrentListener();
  VoiceParams ParamsFor(const Voice& voice, const ListenerPose& listener) const;
  VoiceId Launch(Voice voice);
  bool MakeRoom();
  void RegisterMixerChain(const AudioMixerGroup& group);
  std::vector<Voice>::iterator Find(VoiceId voice);
  std::vector<Voice>::const_iterator Find(VoiceId voice) const;

  Engine& m_engine;
  std::unique_ptr<AudioDevice> m_device;
  AudioClipCache m_clips;
  std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>> m_mixers;
  std::vector<std::weak_ptr<AudioMixer>> m_extraMixers;
  std::vector<Voice> m_voices;
  std::vector<Ref<AudioListener>> m_listeners;
  uint64_t m_order = 0;
  bool m_paused = false;
  float m_volume = 1;
  bool m_warnedListeners = false;
  bool m_warnedVoices = false;
};

/// Opens the sound card through OpenAL, or the null device when told to or when no device can
/// be opened (one warning; the game runs on).
std::unique_ptr<AudioDevice> OpenAudioDevice(const AudioSettings& settings);

/// Adds the audio system to an engine: the null device when the engine is headless or
/// settings.nullDevice is set, otherwise OpenAudioDevice. Call before the first scene loads,
/// so that its listeners and play-on-awake sources find the system.
AudioSystem* AddAudio(Engine& engine, AudioSettings settings = {});

}  // namespace fw
