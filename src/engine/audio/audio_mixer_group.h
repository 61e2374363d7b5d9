#pragma once
#include <memory>
#include <string>

#include "engine/core/type_info.h"

namespace fw {

class AudioMixer;

/// A handle to one group of a mixer: where an AudioSource sends its sound. Empty: the source
/// goes straight to the listener.
class AudioMixerGroup {
 public:
  AudioMixerGroup() = default;
  AudioMixerGroup(std::shared_ptr<AudioMixer> mixer, int index) : m_mixer(std::move(mixer)), m_index(index) {}

  explicit operator bool() const { return m_mixer != nullptr && m_index >= 0; }
  AudioMixer* mixer() const { return m_mixer.get(); }
  const std::shared_ptr<AudioMixer>& sharedMixer() const { return m_mixer; }
  int index() const { return m_index; }
  /// The group's name, or "" when empty.
  const std::string& name() const;
  /// "Mixer/Group" for logs and play records.
  std::string label() const;
  /// Linear gain of the group with its parent groups and the group its mixer outputs to.
  float gain() const;
  bool operator==(const AudioMixerGroup& o) const { return m_mixer == o.m_mixer && m_index == o.m_index; }

 private:
  std::shared_ptr<AudioMixer> m_mixer;
  int m_index = -1;
};

/// A group field is "MixerAssetPath:GroupName" ("Sounds/SfxMixer:Hits"); a bare mixer path
/// means its first group. null or "" leaves it empty. An unknown mixer or group logs an error
/// and leaves the field empty (the sound still plays, unmixed).
template <>
struct FieldTraits<AudioMixerGroup> {
  static Status Read(const Json& j, AudioMixerGroup& out, const FieldContext& ctx);
};

}  // namespace fw
