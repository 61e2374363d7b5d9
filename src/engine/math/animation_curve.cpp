/*
 * Evaluates curves as cubic Hermite segments between keys sorted by time, and reads such curves
 * from JSON. The constructor and AddKey both keep the keys in time order, which the binary search
 * in Evaluate relies on. Reading parses and checks every key first and works out missing tangents
 * afterwards, since these depend on the neighbouring keys.
 */
#include "engine/math/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fw {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {
  // Stable, so keys with equal times stay in the order given; that order decides which value a
  // jump starts from and which it ends on.
  std::stable_sort(m_keys.begin(), m_keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal slopes at both ends make the cubic a straight line: from (0, 0) to (2, 4) the slope is 2
  // and time 1 gives 2. Equal times would divide by zero, hence the flat fallback.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  // Flat tangents leave only the blend 3s² - 2s³, so a quarter of the way from 0 to 1 the value is
  // about 0.156.
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

// A key with an already used time goes after the existing ones, as in the constructor. The indices
// of all keys behind the returned one move up by one.
size_t AnimationCurve::AddKey(const Keyframe& key) {
  auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  auto inserted = m_keys.insert(at, key);
  return static_cast<size_t>(inserted - m_keys.begin());
}

float AnimationCurve::startTime() const { return m_keys.empty() ? 0.0f : m_keys.front().time; }
float AnimationCurve::endTime() const { return m_keys.empty() ? 0.0f : m_keys.back().time; }

float AnimationCurve::Evaluate(float time) const {
  if (m_keys.empty()) return 0.0f;
  // These two exits clamp outside the curve and also guarantee that the search below finds a key
  // with another before it. NaN is caught here because it would pass both comparisons as false.
  if (std::isnan(time) || time <= m_keys.front().time) return m_keys.front().value;
  if (time >= m_keys.back().time) return m_keys.back().value;
  // The first key strictly after `time`: a segment of zero length is never interpolated.
  auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  // An infinite tangent on either side of the segment marks a step: the left value holds until the
  // next key is reached.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  float dt = b.time - a.time;
  // Runs from 0 up to, but not including, 1. Tangents are slopes per unit of time, so they are
  // multiplied by `dt` below to match this rescaled range.
  float s = (time - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace {

// A key as written in the file. The optionals tell a tangent left out, which is worked out later,
// from one written as 0, which stays flat.
struct ReadKey {
  float time = 0, value = 0;
  std::optional<float> in, out;
};

Status ReadFinite(const Json& j, const FieldContext& ctx, size_t index, const char* what, float& out) {
  // The range is tested as a double, before narrowing: 1e300 is a finite double but does not fit
  // in a float.
  if (!j.is_number() || !std::isfinite(j.get<double>()) ||
      std::abs(j.get<double>()) > static_cast<double>(std::numeric_limits<float>::max()))
    return MakeError(fmt::format("{}key {}: {} must be a finite number, got {}", ctx.Where(), index, what, j.dump()));
  out = j.get<float>();
  return {};
}

Status ReadOneKey(const Json& j, const FieldContext& ctx, size_t index, ReadKey& key) {
  // The order matters: it is the order of the array form, and the same index picks the slot in `v`
  // and `has` for both forms.
  static constexpr const char* kNames[] = {"time", "value", "inTangent", "outTangent"};
  float v[4] = {};
  bool has[4] = {};
  if (j.is_array()) {
    if (j.size() != 2 && j.size() != 4)
      return MakeError(fmt::format("{}key {}: expected [time, value] or [time, value, inTangent, outTangent], got {}",
                                   ctx.Where(), index, j.dump()));
    for (size_t i = 0; i < j.size(); ++i) {
      if (Status s = ReadFinite(j[i], ctx, index, kNames[i], v[i]); !s) return s;
      has[i] = true;
    }
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      auto name = std::find_if(std::begin(kNames), std::end(kNames), [&](const char* n) { return it.key() == n; });
      if (name == std::end(kNames))
        return MakeError(fmt::format("{}key {}: unknown field \"{}\"", ctx.Where(), index, it.key()));
      size_t i = static_cast<size_t>(name - std::begin(kNames));
      if (Status s = ReadFinite(it.value(), ctx, index, kNames[i], v[i]); !s) return s;
      has[i] = true;
    }
    if (!has[0] || !has[1])
      return MakeError(fmt::format("{}key {}: needs both time and value", ctx.Where(), index));
  } else {
    return MakeError(fmt::format("{}key {}: expected an object or an array, got {}", ctx.Where(), index, j.dump()));
  }
  key.time = v[0];
  key.value = v[1];
  if (has[2]) key.in = v[2];
  if (has[3]) key.out = v[3];
  return {};
}

}  // namespace

// `out` is assigned only at the very end, so a failed read leaves the caller's curve as it was. An
// empty list is accepted and gives a curve that evaluates to 0.
Status FieldTraits<AnimationCurve>::Read(const Json& j, AnimationCurve& out, const FieldContext& ctx) {
  const Json* list = &j;
  if (j.is_object()) {
    if (j.size() != 1 || !j.contains("keys"))
      return MakeError(fmt::format("{}expected a list of keys or {{\"keys\": [...]}}, got {}", ctx.Where(), j.dump()));
    list = &j["keys"];
  }
  if (!list->is_array()) return detail::TypeError(ctx, "a list of curve keys", j);
  std::vector<ReadKey> read(list->size());
  for (size_t i = 0; i < read.size(); ++i) {
    if (Status s = ReadOneKey((*list)[i], ctx, i, read[i]); !s) return s;
    // Equal times pass, since they describe a jump; going backwards is an error here and is not
    // quietly sorted.
    if (i > 0 && read[i].time < read[i - 1].time)
      return MakeError(fmt::format("{}key {}: time {} comes before the previous key's {}", ctx.Where(), i,
                                   read[i].time, read[i - 1].time));
  }
  std::vector<Keyframe> keys(read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    auto slope = [&](size_t a, size_t b) {
      float dt = read[b].time - read[a].time;
      return dt > 0 ? (read[b].value - read[a].value) / dt : 0.0f;
    };
    // A missing tangent takes the slope of the segment on its own side, so keys without tangents
    // are joined by straight lines. For (0, 0), (1, 2), (3, 2) the middle key gets 2 coming in and
    // 0 going out. End keys borrow the slope of their only segment, and a lone key gets 0.
    float left = i > 0 ? slope(i - 1, i) : (i + 1 < read.size() ? slope(i, i + 1) : 0.0f);
    float right = i + 1 < read.size() ? slope(i, i + 1) : left;
    keys[i] = {read[i].time, read[i].value, read[i].in.value_or(left), read[i].out.value_or(right)};
  }
  out = AnimationCurve(std::move(keys));
  return {};
}

}  // namespace fw
