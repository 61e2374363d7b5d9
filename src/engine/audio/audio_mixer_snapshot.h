#pragma once
#include <memory>
#include <string>

#include "engine/core/type_info.h"

namespace fw {

class AudioMixer;

/// A handle to one snapshot of a mixer: a stored set of group volumes.
class AudioMixerSnapshot {
 public:
  AudioMixerSnapshot() = default;
  AudioMixerSnapshot(std::shared_ptr<AudioMixer> mixer, int index) : m_mixer(std::move(mixer)), m_index(index) {}

  explicit operator bool() const { return m_mixer != nullptr && m_index >= 0; }
  AudioMixer* mixer() const { return m_mixer.get(); }
  int index() const { return m_index; }
  const std::string& name() const;
  /// Moves its mixer to this snapshot over seconds of real (unscaled) time; an empty handle
  /// does nothing.
  void TransitionTo(float seconds) const;
  bool operator==(const AudioMixerSnapshot& o) const { return m_mixer == o.m_mixer && m_index == o.m_index; }

 private:
  std::shared_ptr<AudioMixer> m_mixer;
  int m_index = -1;
};

/// A snapshot field is "MixerAssetPath:SnapshotName" ("Sounds/GameMixer:Paused"). null or ""
/// leaves it empty; an unknown mixer or snapshot logs an error and leaves it empty.
template <>
struct FieldTraits<AudioMixerSnapshot> {
  static Status Read(const Json& j, AudioMixerSnapshot& out, const FieldContext& ctx);
};

}  // namespace fw
