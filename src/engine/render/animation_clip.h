#pragma once
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/result.h"

namespace fw {

class Transform;

/// One key of a clip: any of position, rotation and scale (local to the parent) at a time.
struct AnimationKey {
  float time = 0;
  std::optional<glm::vec3> position;
  std::optional<glm::quat> rotation;
  std::optional<glm::vec3> scale;
};

/// A keyframed pose animation. Each of position, rotation and scale is interpolated between
/// the keys that carry it (linear, spherical for rotation) and held before the first and after
/// the last; a channel no key carries is left alone.
///
/// JSON: {"name": "Recoil", "duration": 0.3, "loop": false, "next": "Idle",
///        "keys": [{"time": 0, "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z]}]}
/// rotation is Euler degrees (or a quaternion [x, y, z, w]); "next" is played when a
/// non-looping clip ends.
struct AnimationClip {
  std::string name;
  float duration = 1;
  bool loop = false;
  std::string next;
  std::vector<AnimationKey> keys;  ///< sorted by time

  struct Pose {
    std::optional<glm::vec3> position;
    std::optional<glm::quat> rotation;
    std::optional<glm::vec3> scale;
  };
  Pose Sample(float time) const;
  void Apply(float time, Transform& target) const;

  /// `where` names the source in errors (file and JSON path).
  static Result<AnimationClip> FromJson(const nlohmann::json& j, const std::string& where);
};

}  // namespace fw
