/*
 * Turns clip JSON into time-sorted keys and evaluates them, treating position, rotation and scale
 * as independent channels. FromJson stops at the first invalid field and returns an error that
 * carries its path. Sample scans the keys once per channel and depends on the order FromJson
 * leaves them in, so keys filled in by code must be sorted as well. Apply writes just the channels
 * that Sample found.
 */
#include "engine/render/animation_clip.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/transform.h"

namespace fw {
namespace {

// Finds the nearest keys around t that carry the channel and blends them. Keys without it are
// passed over: with positions at 0 and 1 and a rotation-only key at 0.5, t = 0.25 still blends the
// two positions with u = 0.25.
template <class T, class Get, class Mix>
std::optional<T> SampleChannel(const std::vector<AnimationKey>& keys, float t, Get get, Mix mix) {
  const AnimationKey* before = nullptr;
  const AnimationKey* after = nullptr;
  for (const AnimationKey& k : keys) {
    if (!get(k)) continue;
    // Of several keys at the same time the last one wins, so a pair of keys can make a sudden
    // jump.
    if (k.time <= t) before = &k;
    else {
      after = &k;
      break;
    }
  }
  if (!before && !after) return std::nullopt;
  if (!before) return *get(*after);
  if (!after) return *get(*before);
  float span = after->time - before->time;
  // Keys closer than this would divide by almost zero; u = 1 takes the later key instead.
  float u = span > 1e-6f ? (t - before->time) / span : 1.0f;
  return mix(*get(*before), *get(*after), u);
}

Result<glm::vec3> ReadVec3(const nlohmann::json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    return MakeError(where + "expected [x, y, z]");
  return glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

}  // namespace

AnimationClip::Pose AnimationClip::Sample(float t) const {
  Pose p;
  p.position = SampleChannel<glm::vec3>(
      keys, t, [](const AnimationKey& k) { return k.position; },
      [](const glm::vec3& a, const glm::vec3& b, float u) { return glm::mix(a, b, u); });
  p.rotation = SampleChannel<glm::quat>(
      keys, t, [](const AnimationKey& k) { return k.rotation; },
      [](const glm::quat& a, const glm::quat& b, float u) { return glm::slerp(a, b, u); });
  p.scale = SampleChannel<glm::vec3>(
      keys, t, [](const AnimationKey& k) { return k.scale; },
      [](const glm::vec3& a, const glm::vec3& b, float u) { return glm::mix(a, b, u); });
  return p;
}

void AnimationClip::Apply(float t, Transform& target) const {
  Pose p = Sample(t);
  if (p.position) target.SetLocalPosition(*p.position);
  if (p.rotation) target.SetLocalRotation(*p.rotation);
  if (p.scale) target.SetLocalScale(*p.scale);
}

Result<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j, const std::string& where) {
  if (!j.is_object()) return MakeError(where + "a clip must be a JSON object");
  AnimationClip c;
  if (!j.contains("name") || !j["name"].is_string()) return MakeError(where + "a clip needs a \"name\"");
  c.name = j["name"].get<std::string>();
  std::string at = fmt::format("{}clip \"{}\": ", where, c.name);
  if (j.contains("duration")) {
    // Looping takes the time modulo the duration, so zero cannot be accepted.
    if (!j["duration"].is_number() || j["duration"].get<double>() <= 0) return MakeError(at + "\"duration\" must be a number above 0");
    c.duration = j["duration"].get<float>();
  }
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return MakeError(at + "\"loop\" must be true or false");
    c.loop = j["loop"].get<bool>();
  }
  if (j.contains("next")) {
    if (!j["next"].is_string()) return MakeError(at + "\"next\" must be a clip name");
    c.next = j["next"].get<std::string>();
  }
  if (!j.contains("keys") || !j["keys"].is_array()) return MakeError(at + "a clip needs a \"keys\" array");
  for (size_t i = 0; i < j["keys"].size(); ++i) {
    const nlohmann::json& k = j["keys"][i];
    std::string kat = fmt::format("{}keys/{}: ", at, i);
    if (!k.is_object() || !k.contains("time") || !k["time"].is_number()) return MakeError(kat + "a key needs a \"time\"");
    AnimationKey key;
    key.time = k["time"].get<float>();
    if (k.contains("position")) {
      auto v = ReadVec3(k["position"], kat + "position: ");
      if (!v) return MakeError(v.error());
      key.position = v.value();
    }
    if (k.contains("scale")) {
      auto v = ReadVec3(k["scale"], kat + "scale: ");
      if (!v) return MakeError(v.error());
      key.scale = v.value();
    }
    if (k.contains("rotation")) {
      const nlohmann::json& r = k["rotation"];
      if (r.is_array() && r.size() == 4 && r[0].is_number() && r[1].is_number() && r[2].is_number() && r[3].is_number()) {
        // The JSON order is x, y, z, w, while this constructor takes w first. Slerp expects unit
        // quaternions, hence the normalisation.
        key.rotation = glm::normalize(glm::quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>()));
      } else {
        auto v = ReadVec3(r, kat + "rotation: ");
        if (!v) return MakeError(v.error());
        key.rotation = Transform::EulerToQuat(v.value());
      }
    }
    c.keys.push_back(key);
  }
  // A stable sort keeps keys with equal times in file order, which decides the value SampleChannel
  // holds after that time.
  std::stable_sort(c.keys.begin(), c.keys.end(), [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
  return c;
}

}  // namespace fw
