/*
 * Builds a tree of volume groups from a JSON document and turns it into the linear gain of each
 * group at any moment. Groups, snapshots and the from, to and current volume lists share one
 * indexing: entry i of a list belongs to group i. A transition sets the two ends and the duration,
 * and Update then moves the current volumes between them once a frame. Volumes pinned by SetFloat
 * lie over the current ones without altering them, and GroupGain reads the result up through the
 * parents and on into the output mixer.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/audio_system.h"
#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fw {
namespace {

// Reads one volume, clamped to the mixer's range, so 35 becomes 20 and -200 becomes -80. `where`
// is the JSON path that the error starts with.
Result<float> ReadDb(const nlohmann::json& j, const std::string& where) {
  if (!j.is_number() || !std::isfinite(j.get<double>()))
    return MakeError(fmt::format("{}: expected a volume in dB, got {}", where, j.dump()));
  return std::clamp(j.get<float>(), AudioMixer::kMinDb, AudioMixer::kMaxDb);
}

}  // namespace

float AudioMixer::DbToLinear(float decibels) {
  // The bottom of the range is cut to exact zero, since the formula alone would still leave 0.0001
  // at -80 dB. Above it, -20 dB gives 0.1 and 20 dB gives 10.
  if (decibels <= kMinDb) return 0.0f;
  return std::pow(10.0f, std::min(decibels, kMaxDb) / 20.0f);
}

std::shared_ptr<AudioMixer> AudioMixer::Default(std::string name) {
  // The constructor is private, so std::make_shared cannot reach it.
  auto m = std::shared_ptr<AudioMixer>(new AudioMixer());
  m->m_name = std::move(name);
  m->m_groups.push_back({"Master", -1, 0.0f, {}});
  m->m_snapshots.push_back({"Default", {0.0f}});
  m->m_current = m->m_from = m->m_to = {0.0f};
  return m;
}

Result<std::shared_ptr<AudioMixer>> AudioMixer::FromJson(const nlohmann::json& doc, std::string name) {
  auto m = std::shared_ptr<AudioMixer>(new AudioMixer());
  // Copied, not moved: `fail` holds `name` by reference and puts it at the front of every error.
  m->m_name = name;
  auto fail = [&](std::string what) -> Result<std::shared_ptr<AudioMixer>> {
    return MakeError(fmt::format("{}: {}", name, what));
  };
  if (!doc.is_object()) return fail("a mixer is a JSON object");
  const auto& groups = doc.value("groups", nlohmann::json::array());
  if (!groups.is_array() || groups.empty()) return fail("/groups: expected a non-empty array of groups");
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto& g = groups[i];
    std::string where = fmt::format("/groups/{}", i);
    if (!g.is_object() || !g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty())
      return fail(where + ": expected {\"name\": ...}");
    Group group;
    group.name = g["name"].get<std::string>();
    // FindGroup calls shared_from_this, which works here only because a shared_ptr already owns
    // the half-built mixer. Names must be unique because parents, snapshots and exposed parameters
    // refer to groups by name.
    if (m->FindGroup(group.name)) return fail(fmt::format("{}: a second group named \"{}\"", where, group.name));
    if (g.contains("volume")) {
      auto v = ReadDb(g["volume"], where + "/volume");
      if (!v) return fail(v.error());
      group.volume = v.value();
    }
    if (i == 0) {
      if (g.contains("parent")) return fail(where + ": the first group is the root and has no parent");
    } else {
      if (g.contains("parent") && !g["parent"].is_string()) return fail(where + "/parent: expected a group name");
      // A group that names no parent hangs under the root. Only groups already added are searched,
      // so a parent's index is lower than its child's; this rules out cycles and lets the walk in
      // GroupGain end.
      std::string parent = g.contains("parent") ? g["parent"].get<std::string>() : m->m_groups[0].name;
      auto it = std::find_if(m->m_groups.begin(), m->m_groups.end(), [&](const Group& o) { return o.name == parent; });
      if (it == m->m_groups.end())
        return fail(fmt::format("{}/parent: no group \"{}\" listed before it", where, parent));
      group.parent = static_cast<int>(it - m->m_groups.begin());
    }
    m->m_groups.push_back(std::move(group));
  }

  if (doc.contains("exposed")) {
    const auto& exposed = doc["exposed"];
    if (!exposed.is_object()) return fail("/exposed: expected {\"Parameter\": \"Group\"}");
    for (const auto& [param, group] : exposed.items()) {
      // An empty handle has index -1, so an unknown group and a value that is not a string fail
      // the same check.
      int index = group.is_string() ? m->FindGroup(group.get<std::string>()).index() : -1;
      if (index < 0) return fail(fmt::format("/exposed/{}: no group {}", param, group.dump()));
      m->m_exposed.emplace(param, index);
    }
  }

  std::vector<float> base;
  for (const auto& g : m->m_groups) base.push_back(g.volume);
  const auto& snapshots = doc.value("snapshots", nlohmann::json::array());
  if (!snapshots.is_array()) return fail("/snapshots: expected an array");
  for (size_t i = 0; i < snapshots.size(); ++i) {
    const auto& s = snapshots[i];
    std::string where = fmt::format("/snapshots/{}", i);
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
      return fail(where + ": expected {\"name\": ..., \"volumes\": {...}}");
    // Starts from the base volumes and overwrites those listed, which keeps the list as long as
    // m_groups. With bases Master 0 and Hits -6, a snapshot listing only Master -12 becomes {-12,
    // -6}.
    Snapshot snap{s["name"].get<std::string>(), base};
    const auto& volumes = s.value("volumes", nlohmann::json::object());
    if (!volumes.is_object()) return fail(where + "/volumes: expected {\"Group\": dB}");
    for (const auto& [group, value] : volumes.items()) {
      int index = m->FindGroup(group).index();
      if (index < 0) return fail(fmt::format("{}/volumes: no group \"{}\"", where, group));
      auto v = ReadDb(value, fmt::format("{}/volumes/{}", where, group));
      if (!v) return fail(v.error());
      snap.volumes[static_cast<size_t>(index)] = v.value();
    }
    m->m_snapshots.push_back(std::move(snap));
  }
  // At least one snapshot must exist, because index 0 is the start when the document names none.
  if (m->m_snapshots.empty()) m->m_snapshots.push_back({"Default", base});

  int start = 0;
  if (doc.contains("startSnapshot")) {
    const auto& s = doc["startSnapshot"];
    start = s.is_string() ? m->FindSnapshot(s.get<std::string>()).index() : -1;
    if (start < 0) return fail(fmt::format("/startSnapshot: no snapshot {}", s.dump()));
  }
  // All three lists get the same volumes and the duration stays 0, so the mixer starts at rest.
  m->m_current = m->m_from = m->m_to = m->m_snapshots[static_cast<size_t>(start)].volumes;

  // Only the text is kept here; m_output stays empty until SetOutput is called.
  if (doc.contains("output")) {
    if (!doc["output"].is_string()) return fail("/output: expected \"MixerPath:Group\"");
    m->m_outputPath = doc["output"].get<std::string>();
  }
  return m;
}

const std::string& AudioMixer::groupName(int group) const {
  FW_ASSERT(group >= 0 && group < groupCount(), "mixer group index out of range");
  return m_groups[static_cast<size_t>(group)].name;
}

int AudioMixer::groupParent(int group) const {
  FW_ASSERT(group >= 0 && group < groupCount(), "mixer group index out of range");
  return m_groups[static_cast<size_t>(group)].parent;
}

const std::string& AudioMixer::snapshotName(int snapshot) const {
  FW_ASSERT(snapshot >= 0 && snapshot < snapshotCount(), "mixer snapshot index out of range");
  return m_snapshots[static_cast<size_t>(snapshot)].name;
}

// The handle shares ownership of the mixer, so a held group keeps it alive. The mixer must itself
// be owned by a shared_ptr.
AudioMixerGroup AudioMixer::FindGroup(std::string_view groupName) {
  for (size_t i = 0; i < m_groups.size(); ++i)
    if (m_groups[i].name == groupName) return AudioMixerGroup(shared_from_this(), static_cast<int>(i));
  return {};
}

AudioMixerSnapshot AudioMixer::FindSnapshot(std::string_view snapshotName) {
  for (size_t i = 0; i < m_snapshots.size(); ++i)
    if (m_snapshots[i].name == snapshotName) return AudioMixerSnapshot(shared_from_this(), static_cast<int>(i));
  return {};
}

int AudioMixer::ExposedGroup(std::string_view parameter) const {
  auto it = m_exposed.find(parameter);
  return it == m_exposed.end() ? -1 : it->second;
}

// Pins the group's volume over m_current, which goes on following transitions underneath. A value
// that is not finite counts as silence.
bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
  int group = ExposedGroup(parameter);
  if (group < 0) {
    // emplace reports an insertion only the first time, which limits the warning to one per name.
    if (m_warned.emplace(parameter).second)
      Log::Warning("audio mixer {}: no exposed parameter \"{}\"", m_name, parameter);
    return false;
  }
  if (!std::isfinite(decibels)) decibels = kMinDb;
  m_groups[static_cast<size_t>(group)].pinned = std::clamp(decibels, kMinDb, kMaxDb);
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
  int group = ExposedGroup(parameter);
  if (group < 0) return false;
  decibels = GroupVolume(group);
  return true;
}

// The group returns at once to wherever the snapshots have brought m_current, without a fade.
bool AudioMixer::ClearFloat(std::string_view parameter) {
  int group = ExposedGroup(parameter);
  if (group < 0) return false;
  m_groups[static_cast<size_t>(group)].pinned.reset();
  return true;
}

void AudioMixer::TransitionTo(int snapshot, float seconds) {
  FW_ASSERT(snapshot >= 0 && snapshot < snapshotCount(), "mixer snapshot index out of range");
  m_from = m_current;
  m_to = m_snapshots[static_cast<size_t>(snapshot)].volumes;
  m_duration = std::max(0.0f, seconds);
  m_elapsed = 0;
  // Update returns early when the duration is 0, so an instant change has to be applied here.
  if (m_duration <= 0) m_current = m_to;
}

// Averages the snapshots in decibels: 0 dB with weight 1 and -12 dB with weight 3 give -36 / 4 =
// -9 dB. Surplus entries in the longer list are ignored.
void AudioMixer::TransitionToSnapshots(const std::vector<AudioMixerSnapshot>& snapshots,
                                       const std::vector<float>& weights, float seconds) {
  std::vector<float> target(m_groups.size(), 0.0f);
  float total = 0;
  for (size_t i = 0; i < snapshots.size() && i < weights.size(); ++i) {
    // Written as a negation so that a NaN weight is skipped along with zero and negative ones.
    if (snapshots[i].mixer() != this || !(weights[i] > 0)) continue;
    const auto& v = m_snapshots[static_cast<size_t>(snapshots[i].index())].volumes;
    for (size_t g = 0; g < target.size(); ++g) target[g] += v[g] * weights[i];
    total += weights[i];
  }
  // With no usable snapshot there is nothing to divide by, and a transition already running
  // carries on untouched.
  if (total <= 0) return;
  for (float& t : target) t /= total;
  m_from = m_current;
  m_to = std::move(target);
  m_duration = std::max(0.0f, seconds);
  m_elapsed = 0;
  if (m_duration <= 0) m_current = m_to;
}

float AudioMixer::GroupVolume(int group) const {
  FW_ASSERT(group >= 0 && group < groupCount(), "mixer group index out of range");
  const Group& g = m_groups[static_cast<size_t>(group)];
  return g.pinned ? *g.pinned : m_current[static_cast<size_t>(group)];
}

float AudioMixer::GroupGain(int group) const {
  float gain = 1;
  // Gains multiply up to the root, whose parent of -1 ends the loop. A group at -20 dB under a
  // Master at -20 dB gives 0.1 * 0.1 = 0.01, and one silent ancestor silences the whole branch.
  for (int g = group; g >= 0; g = m_groups[static_cast<size_t>(g)].parent) gain *= DbToLinear(GroupVolume(g));
  if (m_output) gain *= m_output.gain();
  return gain;
}

void AudioMixer::SetOutput(AudioMixerGroup group) {
  // Follows the chain of outputs from the new group before storing it. A loop back to this mixer
  // would leave GroupGain without an end and make the mixers own each other.
  for (const AudioMixerGroup* g = &group; *g; g = &g->mixer()->output())
    FW_ASSERT(g->mixer() != this, "a mixer cannot output into itself");
  m_output = std::move(group);
}

void AudioMixer::Update(float unscaledSeconds) {
  // Past this check the duration is above zero, so the division below is defined.
  if (m_elapsed >= m_duration) return;
  m_elapsed += unscaledSeconds;
  // Capped at 1 so that a long frame cannot overshoot the target. Going from 0 to -12 dB over 2 s,
  // 0.5 s gives t = 0.25 and -3 dB.
  float t = std::min(1.0f, m_elapsed / m_duration);
  for (size_t i = 0; i < m_current.size(); ++i) m_current[i] = m_from[i] + (m_to[i] - m_from[i]) * t;
}

Status FieldTraits<std::shared_ptr<AudioMixer>>::Read(const Json& j, std::shared_ptr<AudioMixer>& out,
                                                     const FieldContext& ctx) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out.reset();
    return {};
  }
  if (!j.is_string()) return detail::TypeError(ctx, "a mixer asset path (string)", j);
  Engine* engine = Engine::Current();
  if (!engine) return MakeError(fmt::format("{}a mixer cannot be loaded without an engine", ctx.Where()));
  // An engine without an audio system can still fill the field, by reading the asset straight from
  // its store.
  if (auto* audio = engine->GetSystem<AudioSystem>())
    out = audio->LoadMixer(j.get<std::string>());
  else
    out = AudioSystem::ReadMixerAsset(engine->assets(), j.get<std::string>());
  return {};
}

}  // namespace fw
