#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/result.h"
#include "engine/core/type_info.h"

/// What the bicycle does with its ride: nothing, write every sampled frame down, or ride a
/// written ride again. Fixed for a scene load.
enum class RecordingState { DoNothing = 0, Record = 1, Playback = 2 };

/// A ride as samples taken every `frameIncrement` frames: where the frame was, how it was
/// turned, and what the rider asked for (integer axes, sprint, hop state). All five lists have
/// one entry per sample.
struct WayPointSystem {
  /// A ride file longer than this is refused unread: an hour of riding is a few megabytes.
  static constexpr size_t kMaxFileBytes = 32u << 20;
  /// No place of a ride lies farther out than this along any axis.
  static constexpr double kMaxCoordinate = 1e5;
  RecordingState recordingState = RecordingState::DoNothing;
  int frameIncrement = 2;
  std::vector<glm::vec3> bicyclePositionTransform;
  std::vector<glm::quat> bicycleRotationTransform;
  std::vector<glm::ivec2> movementInstructionSet;
  std::vector<bool> sprintInstructionSet;
  std::vector<int> bHopInstructionSet;
  /// Where a recorded ride is written (Record) or read from (Playback), relative to the data
  /// folder; empty: neither.
  std::string rideFile;

  void Clear();
  size_t sampleCount() const { return movementInstructionSet.size(); }
  /// Appends one sample. The position is rounded to 0.01 per component (half to even) so a ride
  /// file reads back to exactly what was played live.
  void Append(const glm::vec3& position, const glm::quat& rotation, glm::ivec2 movement, bool sprint, int hop);

  /// The ride as JSON text, and back. Reading checks every list and their lengths: a ride that
  /// does not hold together is an error naming what is wrong, and nothing is taken from it.
  std::string ToJson() const;
  [[nodiscard]] fw::Status FromJson(std::string_view text);
  [[nodiscard]] fw::Status Save(const std::string& path) const;
  [[nodiscard]] fw::Status Load(const std::string& path);
};

template <>
struct fw::FieldTraits<WayPointSystem> {
  static fw::Status Read(const fw::Json& j, WayPointSystem& out, const fw::FieldContext& ctx);
};
