#pragma once
#include <vector>

#include "engine/core/type_info.h"

namespace fw {

/// One key of an AnimationCurve. Tangents are slopes (value units per time unit) on the key's
/// two sides; an infinite outTangent (or the next key's infinite inTangent) holds the key's
/// value flat until the next key, a step.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

/// A value over time given by keys and cubic Hermite segments between them. Outside the keys the
/// curve holds the first or last value. A curve without keys evaluates to 0; callers that need
/// a shape check empty() and say so in the log, since a missing curve is usually a data fault.
/// Plain value type, safe to read from any thread while no one writes it.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  /// Keys in any order; they are sorted by time. Keys sharing a time keep their given order,
  /// which makes a jump at that time.
  explicit AnimationCurve(std::vector<Keyframe> keys);
  /// A straight line from (t0, v0) to (t1, v1), flat outside.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// An S from (t0, v0) to (t1, v1) with flat ends.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

  /// The value at `time`. NaN times evaluate as the first key.
  float Evaluate(float time) const;
  bool empty() const { return m_keys.empty(); }
  size_t length() const { return m_keys.size(); }
  const std::vector<Keyframe>& keys() const { return m_keys; }
  /// Inserts a key in time order; returns its index.
  size_t AddKey(const Keyframe& key);
  /// Time of the first and the last key (0 for an empty curve).
  float startTime() const;
  float endTime() const;

  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<Keyframe> m_keys;
};

/// Scene files write a curve as a list of keys, each either an object
/// {"time": 0, "value": 1, "inTangent": 0, "outTangent": 0} or a short array [time, value] /
/// [time, value, inTangent, outTangent]; {"keys": [...]} is accepted too. A tangent left out
/// is the slope of the straight line to the neighbouring key on that side, so a curve written
/// as bare points is piecewise straight. Keys must be in time order and finite; [] is an empty
/// curve.
template <>
struct FieldTraits<AnimationCurve> {
  static Status Read(const Json& j, AnimationCurve& out, const FieldContext& ctx);
};

}  // namespace fw
