#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/result.h"

namespace fw {
class Engine;
}

/// One pose of the rider: where the bicycle is, which way it faces, and how far the rider
/// leans into a turn (degrees of roll, positive to the left).
struct GhostPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  float lean = 0;

  /// Straight-line blend of positions and lean, shortest-way blend of rotations.
  static GhostPose Mix(const GhostPose& a, const GhostPose& b, float k);
};

/// A recorded race: the rider's pose every 1/kSampleHz seconds of race time from the tap to
/// start, and a last one at the finish, `finishSeconds` after the start.
///
/// The file (`ghost_lvl<level>.bin` in the data folder, little-endian):
///   "FWGHOST" and a zero byte, u32 format version, u32 level, f32 length of the level's main
///   track, u32 samples per second, f64 race time in seconds, u32 sample count, then per sample
///   eight f32 (position x y z, rotation w x y z, lean), then a u32 FNV-1a hash of every byte
///   before it.
struct GhostRun {
  static constexpr uint32_t kVersion = 1;
  static constexpr uint32_t kSampleHz = 20;
  /// About twenty minutes of riding: a longer race is not kept, and a file claiming more is
  /// not read.
  static constexpr uint32_t kMaxSamples = 24000;

  int level = 0;
  float trackLength = 0;
  double finishSeconds = 0;
  std::vector<GhostPose> samples;

  /// Race time of sample i: i / kSampleHz, except the last, which is the finish.
  double SampleTime(size_t i) const;
  /// The pose at a race time: held at the first sample before it and at the last after it.
  GhostPose PoseAt(double raceSeconds) const;

  std::string Encode() const;
  /// Reads a file's bytes. Anything but a whole, undamaged file of this format for `level` and
  /// a main track of `trackLength` (within half a percent) is an error saying what is wrong.
  static fw::Result<GhostRun> Decode(std::string_view bytes, int level, float trackLength);

  /// The ghost file of a level in a data folder.
  static std::string FileName(int level);
};

/// Where an engine keeps its best runs: files in its data folder, or (an engine whose saved
/// progress is in memory only) a table that lives as long as the engine. Main thread.
class GhostStore {
 public:
  /// The level's best run for a main track of that length, or nothing: no run kept yet, or one
  /// that cannot be used, which is logged with the file's name.
  static std::optional<GhostRun> Load(fw::Engine& engine, int level, float trackLength);
  /// Replaces the level's best run; written whole or not at all.
  static fw::Status Save(fw::Engine& engine, const GhostRun& run);
  /// The file a level's run lives in, or empty without a data folder.
  static std::string PathOf(const fw::Engine& engine, int level);
};
