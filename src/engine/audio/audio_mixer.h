#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_mixer_group.h"
#include "engine/audio/audio_mixer_snapshot.h"
#include "engine/core/result.h"

namespace fw {

/// A tree of groups, each with a volume in decibels, that sources send their sound through;
/// parameters exposed by name; snapshots (stored sets of group volumes) with timed transitions.
///
/// Transitions run in unscaled (real) time: the pause snapshot must move while the game's time
/// scale is 0. Volumes are interpolated linearly in decibels. A parameter set by SetFloat holds
/// its group's volume against every snapshot until ClearFloat. -80 dB and below is silence.
///
/// The asset file (loaded through AudioSystem::LoadMixer):
///   {"groups": [{"name": "Master", "volume": 0}, {"name": "Hits", "parent": "Master"}],
///    "exposed": {"Volume": "Master"},
///    "snapshots": [{"name": "Default", "volumes": {"Hits": 0}}, {"name": "Paused", "volumes": {"Master": -12}}],
///    "startSnapshot": "Default",
///    "output": "Sounds/GameMixer:Music"}
/// The first group is the root; a parent must be listed before its children. A snapshot's
/// missing groups take the group's "volume". "output" (optional) sends the whole mixer into a
/// group of another mixer. Main thread only.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  static constexpr float kMinDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;

  /// Builds a mixer from its asset document; name (the asset path) appears in logs. Errors name
  /// it and the JSON path of the bad value.
  static Result<std::shared_ptr<AudioMixer>> FromJson(const nlohmann::json& doc, std::string name);
  /// One group "Master" at 0 dB and one snapshot "Default": the stand-in for a broken file.
  static std::shared_ptr<AudioMixer> Default(std::string name);

  const std::string& name() const { return m_name; }
  int groupCount() const { return static_cast<int>(m_groups.size()); }
  const std::string& groupName(int group) const;
  /// The parent group, -1 for the root.
  int groupParent(int group) const;
  AudioMixerGroup FindGroup(std::string_view groupName);
  AudioMixerGroup masterGroup() { return AudioMixerGroup(shared_from_this(), 0); }
  int snapshotCount() const { return static_cast<int>(m_snapshots.size()); }
  const std::string& snapshotName(int snapshot) const;
  AudioMixerSnapshot FindSnapshot(std::string_view snapshotName);

  /// Sets an exposed parameter (a group volume) in dB, clamped to [-80, 20]. False, with one
  /// warning per name, when the mixer exposes no such parameter.
  bool SetFloat(std::string_view parameter, float decibels);
  /// The parameter's current value in dB (set, or driven by snapshots). False when unknown.
  bool GetFloat(std::string_view parameter, float& decibels) const;
  /// Gives the parameter back to the snapshots. False when unknown.
  bool ClearFloat(std::string_view parameter);

  /// Moves every group from its current volume to the snapshot's over seconds of unscaled
  /// time (0: at once). A new transition starts from wherever the last one had got to.
  void TransitionTo(int snapshot, float seconds);
  /// The same towards a weighted mix of snapshots of this mixer (weights are normalised;
  /// snapshots of other mixers are ignored).
  void TransitionToSnapshots(const std::vector<AudioMixerSnapshot>& snapshots, const std::vector<float>& weights,
                             float seconds);
  bool transitioning() const { return m_elapsed < m_duration; }

  /// A group's own volume in dB now.
  float GroupVolume(int group) const;
  /// Linear gain of a group: its volume, its ancestors' and the output group's.
  float GroupGain(int group) const;

  /// Sends this mixer's root into a group of another mixer (empty: straight to the listener).
  void SetOutput(AudioMixerGroup group);
  const AudioMixerGroup& output() const { return m_output; }
  /// The "output" of the asset file, resolved by whoever loads mixers.
  const std::string& outputPath() const { return m_outputPath; }

  /// Advances a running transition (the audio system calls it once a frame).
  void Update(float unscaledSeconds);

  static float DbToLinear(float decibels);

 private:
  AudioMixer() = default;
  struct Group {
    std::string name;
    int parent = -1;
    float volume = 0;  // the base volume, for snapshots that do not list the group
    std::optional<float> pinned;  // set through an exposed parameter
  };
  struct Snapshot {
    std::string name;
    std::vector<float> volumes;
  };
  int ExposedGroup(std::string_view parameter) const;

  std::string m_name;
  std::vector<Group> m_groups;
  std::vector<Snapshot> m_snapshots;
  std::map<std::string, int, std::less<>> m_exposed;
  std::vector<float> m_from, m_to, m_current;
  float m_duration = 0;
  float m_elapsed = 0;
  AudioMixerGroup m_output;
  std::string m_outputPath;
  std::set<std::string, std::less<>> m_warned;
};

/// A mixer field is its asset path ("Sounds/MusicMixer"); null or "" leaves it empty. A missing
/// or malformed file logs an error and gives AudioMixer::Default.
template <>
struct FieldTraits<std::shared_ptr<AudioMixer>> {
  static Status Read(const Json& j, std::shared_ptr<AudioMixer>& out, const FieldContext& ctx);
};

}  // namespace fw
