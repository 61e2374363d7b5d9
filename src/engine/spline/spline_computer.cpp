/*
 * Turns control points into cubic segments and answers position, distance and nearest-point
 * queries on them in world space. Setters change the authored points and mark the cache dirty. The
 * next public query goes through EnsureBuilt, and Build derives world points, then segments, then
 * samples with their running distances, then bounding spheres, later stages reading earlier ones.
 * Private helpers such as SampleAt and DistanceAtUnchecked read that cache unchecked, so it must
 * be built before they run. An empty segment list means there is no curve. The last function reads
 * one control point from JSON and validates it.
 */
#include "engine/spline/spline_computer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/scene/scene_limits.h"
#include "engine/spline/spline_node.h"

namespace fw {

namespace {

constexpr int kMaxSampleRate = 1000;
// std::clamp lets NaN through, and a NaN percent cast to an index reads anywhere.
double ClampPercent(double percent) { return percent >= 0.0 ? std::min(percent, 1.0) : 0.0; }
// Points closer than this count as one (the seam of a closed spline, zero-length segments).
constexpr float kSamePoint = 1e-4f;

// The comparison is false for a NaN length as well, so a NaN vector also yields the fallback
// instead of spreading.
glm::vec3 NormalizeOr(const glm::vec3& v, const glm::vec3& fallback) {
  float len2 = glm::dot(v, v);
  return len2 > 1e-12f ? v / std::sqrt(len2) : fallback;
}

// Centripetal Catmull-Rom through p1..p2 in Hermite form on t in [0, 1].
void BuildSegment(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, glm::vec3& a,
                  glm::vec3& b, glm::vec3& c, glm::vec3& d) {
  // A knot interval is the square root of the chord length, which is what makes the curve
  // centripetal. The floor of 1e-6 keeps the divisions below finite when two neighbours coincide.
  auto knot = [](const glm::vec3& x, const glm::vec3& y) { return std::max(std::sqrt(glm::length(y - x)), 1e-6f); };
  float t01 = knot(p0, p1), t12 = knot(p1, p2), t23 = knot(p2, p3);
  // Both tangents are already scaled by t12, the knot length of this segment, so the Hermite form
  // can run on t in [0, 1]. The p2 - p1 term is t12 * (p2 - p1) / t12 with the division cancelled.
  glm::vec3 m1 = p2 - p1 + t12 * ((p1 - p0) / t01 - (p2 - p0) / (t01 + t12));
  glm::vec3 m2 = p2 - p1 + t12 * ((p3 - p2) / t23 - (p3 - p1) / (t12 + t23));
  // With p1 and p2 together, leftover tangents would make the curve leave the point and return.
  // Zero tangents make the segment stand still, and its direction then comes from Segment::chord.
  if (glm::length(p2 - p1) < kSamePoint) m1 = m2 = glm::vec3(0);
  // Hermite to power form: t = 0 gives d = p1, and t = 1 gives a + b + c + d = p2, so consecutive
  // segments meet at the control points.
  a = 2.0f * (p1 - p2) + m1 + m2;
  b = -3.0f * (p1 - p2) - m1 - m1 - m2;
  c = m1;
  d = p1;
}

// Three-point Gauss-Legendre: exact for straight segments, and within a micrometre over a
// sample span of a track-sized curve.
constexpr double kGaussNodes[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
// The weights sum to 2, the width of [-1, 1], which is why ArcLength scales the sum by half the
// interval.
constexpr double kGaussWeights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};

}  // namespace

// Evaluates the derivative 3at² + 2bt + c in double precision, since the lengths summed from it
// feed the Newton iteration in PercentAtDistance, which stops at 1e-10.
double SplineComputer::SegmentSpeed(const Segment& s, double t) {
  const glm::dvec3 a(s.a), b(s.b), c(s.c);
  return glm::length((3.0 * a * t + 2.0 * b) * t + c);
}

// Integrates the speed over [t0, t1]. The result is signed: t1 below t0 gives a negative length.
double SplineComputer::ArcLength(const Segment& s, double t0, double t1) {
  const double half = 0.5 * (t1 - t0), mid = 0.5 * (t0 + t1);
  double sum = 0.0;
  for (int g = 0; g < 3; ++g) sum += kGaussWeights[g] * SegmentSpeed(s, mid + half * kGaussNodes[g]);
  return sum * half;
}

// The strings are the keys of the scene form, so renaming one breaks existing scenes. Node links
// are not described here; they arrive through AttachNode.
void SplineComputer::Describe(TypeBuilder<SplineComputer>& t) {
  t.Field("points", &SplineComputer::m_points);
  t.Field("closed", &SplineComputer::m_closed);
  t.Field("space", &SplineComputer::m_space);
  t.Field("sampleRate", &SplineComputer::m_sampleRate);
  t.Method("RebuildImmediate", &SplineComputer::RebuildImmediate);
}

void SplineComputer::Awake() {
  if (m_sampleRate < 1 || m_sampleRate > kMaxSampleRate) {
    int fixed = std::clamp(m_sampleRate, 1, kMaxSampleRate);
    Log::Warning("SplineComputer '{}': sampleRate {} is outside 1..{}, using {}", gameObject()->name, m_sampleRate,
                 kMaxSampleRate, fixed);
    m_sampleRate = fixed;
  }
  if (m_space != Space::World && m_space != Space::Self) {
    Log::Warning("SplineComputer '{}': unknown space {}, using world space", gameObject()->name,
                 static_cast<int>(m_space));
    m_space = Space::World;
  }
  if (m_points.size() == 1)
    Log::Warning("SplineComputer '{}': a single control point makes no path", gameObject()->name);
  // The fields can be filled through Describe without passing the setters, so the seam copy and
  // the dirty flag are brought up to date here.
  EnsureSeam();
  MarkDirty();
}

void SplineComputer::SetPoints(std::vector<SplinePoint> points) {
  m_points = std::move(points);
  EnsureSeam();
  MarkDirty();
}

// Converts bare positions to SplinePoint and hands over to the other overload, so seam and dirty
// handling stay in one place.
void SplineComputer::SetPoints(const std::vector<glm::vec3>& positions) {
  std::vector<SplinePoint> points;
  points.reserve(positions.size());
  for (const auto& p : positions) points.emplace_back(p);
  SetPoints(std::move(points));
}

void SplineComputer::SetPoint(int index, const SplinePoint& point) {
  FW_ASSERT(index >= 0 && index < PointCount(), "spline point index out of range");
  m_points[static_cast<size_t>(index)] = point;
  // The seam of a closed spline is one point written twice.
  if (m_closed && m_points.size() >= 3) {
    // Writing either end updates the other. Otherwise the two copies would drift apart and the
    // loop would open at the seam.
    if (index == 0) m_points.back() = point;
    else if (index == PointCount() - 1) m_points.front() = point;
  }
  MarkDirty();
}

const SplinePoint& SplineComputer::GetPoint(int index) const {
  FW_ASSERT(index >= 0 && index < PointCount(), "spline point index out of range");
  return m_points[static_cast<size_t>(index)];
}

double SplineComputer::GetPointPercent(int index) const {
  // The max lets index 0 through on an empty spline, which then answers 0 like a single point
  // does.
  FW_ASSERT(index >= 0 && index < std::max(PointCount(), 1), "spline point index out of range");
  if (m_points.size() < 2) return 0.0;
  // Example: with 5 points, index 2 gives 2 / 4 = 0.5. A closed spline counts its seam copy among
  // the points.
  return static_cast<double>(index) / static_cast<double>(m_points.size() - 1);
}

void SplineComputer::SetClosed(bool closed) {
  // Opening a closed spline keeps the seam copy as an ordinary last point; EnsureSeam only ever
  // adds.
  m_closed = closed;
  EnsureSeam();
  MarkDirty();
}

void SplineComputer::SetSpace(Space space) {
  m_space = space;
  MarkDirty();
}

void SplineComputer::SetSampleRate(int samplesPerSegment) {
  FW_ASSERT(samplesPerSegment >= 1 && samplesPerSegment <= kMaxSampleRate, "spline sample rate out of range");
  // The clamp keeps the stored rate in range even if the assertion does not stop a bad value.
  m_sampleRate = std::clamp(samplesPerSegment, 1, kMaxSampleRate);
  MarkDirty();
}

void SplineComputer::EnsureSeam() {
  if (!m_closed || m_points.size() < 3) return;
  // Closed points A, B, C become A, B, C, A. A second call finds the ends within kSamePoint and
  // adds nothing, so calling it repeatedly is harmless.
  if (glm::length(m_points.back().position - m_points.front().position) > kSamePoint) m_points.push_back(m_points.front());
}

void SplineComputer::RebuildImmediate() { Build(); }

void SplineComputer::EnsureBuilt() const {
  if (m_dirty) {
    Build();
    return;
  }
  // Nothing notifies the spline when its object moves, so each query compares the current matrix
  // with the one used for the last build. World-space splines skip this.
  if (m_space == Space::Self && gameObject() && gameObject()->transform().localToWorldMatrix() != m_builtMatrix)
    Build();
}

void SplineComputer::Build() const {
  m_dirty = false;
  // Counts every build, including those that end early with fewer than two points, so watchers
  // also notice a spline becoming empty.
  ++m_buildVersion;
  m_builtMatrix = (m_space == Space::Self && gameObject()) ? gameObject()->transform().localToWorldMatrix() : glm::mat4(1.0f);

  m_worldPoints = m_points;
  if (m_space == Space::Self) {
    // Normals need the inverse transpose: under non-uniform scale the plain matrix would tilt them
    // away from perpendicular to the surface they describe.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m_builtMatrix)));
    for (auto& p : m_worldPoints) {
      p.position = glm::vec3(m_builtMatrix * glm::vec4(p.position, 1.0f));
      p.normal = NormalizeOr(normalMatrix * p.normal, glm::vec3(0, 1, 0));
    }
  }

  // All four lists are emptied before the early return, so a spline reduced to fewer than two
  // points keeps no stale curve.
  m_segments.clear();
  m_samples.clear();
  m_distances.clear();
  m_bounds.clear();
  const int n = static_cast<int>(m_worldPoints.size());
  if (n < 2) {
    if (n == 1) {
      // A lone point gets one sample and one distance but no segment, so queries can return its
      // position while lengths stay 0.
      SplineSample s;
      s.position = m_worldPoints[0].position;
      s.up = NormalizeOr(m_worldPoints[0].normal, glm::vec3(0, 1, 0));
      s.size = m_worldPoints[0].size;
      m_samples.push_back(s);
      m_distances.push_back(0.0);
    }
    return;
  }

  // Neighbours beyond the ends: a closed spline wraps over its seam, an open one mirrors its
  // end points so that the end tangents follow the end chords.
  const bool wrap = m_closed && n >= 4;
  // When wrapping, index n - 1 is the seam copy of index 0, so the neighbour before the start is n
  // - 2 and the one after the end is 1. For A, B, C, A, index -1 gives C and index 4 gives B.
  auto pointAt = [&](int i) -> glm::vec3 {
    if (i < 0) return wrap ? m_worldPoints[static_cast<size_t>(n - 2)].position
                           : 2.0f * m_worldPoints[0].position - m_worldPoints[1].position;
    if (i >= n) return wrap ? m_worldPoints[1].position
                            : 2.0f * m_worldPoints[static_cast<size_t>(n - 1)].position -
                                  m_worldPoints[static_cast<size_t>(n - 2)].position;
    return m_worldPoints[static_cast<size_t>(i)].position;
  };
  m_segments.resize(static_cast<size_t>(n - 1));
  glm::vec3 lastChord(0, 0, 1);
  for (int i = 0; i < n - 1; ++i) {
    Segment& s = m_segments[static_cast<size_t>(i)];
    BuildSegment(pointAt(i - 1), pointAt(i), pointAt(i + 1), pointAt(i + 2), s.a, s.b, s.c, s.d);
    glm::vec3 chord = pointAt(i + 1) - pointAt(i);
    // Remembers the last usable direction, so a trailing zero-length segment keeps the chord
    // before it. One with a segment after it is overwritten by the backward loop below, which
    // copies the next chord.
    if (glm::length(chord) > kSamePoint) lastChord = glm::normalize(chord);
    s.chord = lastChord;
  }
  // Leading zero-length segments borrow the first real direction.
  for (int i = n - 3; i >= 0; --i)
    if (glm::length(pointAt(i + 1) - pointAt(i)) <= kSamePoint) m_segments[static_cast<size_t>(i)].chord = m_segments[static_cast<size_t>(i + 1)].chord;

  const int rate = std::clamp(m_sampleRate, 1, kMaxSampleRate);
  // Samples sit on both ends of each span: 4 points at rate 10 give 30 spans and 31 samples, and
  // point i lands on sample i * rate.
  const int total = (n - 1) * rate;
  m_samples.reserve(static_cast<size_t>(total + 1));
  m_distances.reserve(static_cast<size_t>(total + 1));
  double distance = 0.0;
  for (int k = 0; k <= total; ++k) {
    double percent = static_cast<double>(k) / static_cast<double>(total);
    if (k > 0) {
      // Adds the span that ends at sample k. With rate 10 and k = 12, that is segment 11 / 10 = 1
      // from t = 0.1 to 0.2.
      const double t0 = static_cast<double>((k - 1) % rate) / rate;
      distance += ArcLength(m_segments[static_cast<size_t>((k - 1) / rate)], t0, t0 + 1.0 / rate);
    }
    // SampleAt reads only the world points and segments here, both complete by now. Calling
    // Evaluate instead would repeat the build check for each sample.
    m_samples.push_back(SampleAt(percent));
    m_distances.push_back(distance);
  }
  // The list was cleared above, so each entry starts from zero; the centre below is accumulated
  // with += and relies on that.
  m_bounds.resize(m_segments.size());
  for (size_t i = 0; i < m_segments.size(); ++i) {
    Bounds& b = m_bounds[i];
    // The range is inclusive, so neighbouring segments share their border sample and each sphere
    // covers the whole stretch of sample polyline on its segment.
    const size_t first = i * static_cast<size_t>(rate), last = first + static_cast<size_t>(rate);
    for (size_t k = first; k <= last; ++k) b.centre += m_samples[k].position;
    b.centre /= static_cast<float>(rate + 1);
    for (size_t k = first; k <= last; ++k) b.radius = std::max(b.radius, glm::distance(b.centre, m_samples[k].position));
  }
}

// Needs at least one segment. Percent 1 gives x equal to the segment count, so the index is capped
// and t becomes 1 on the last segment. With 4 segments, percent 0.625 gives x = 2.5: segment 2, t
// = 0.5.
void SplineComputer::Locate(double percent, int& segment, float& t) const {
  const int segments = static_cast<int>(m_segments.size());
  double x = ClampPercent(percent) * segments;
  segment = std::min(static_cast<int>(x), segments - 1);
  t = static_cast<float>(x - segment);
}

glm::vec3 SplineComputer::PositionAt(double percent) const {
  if (m_segments.empty()) return m_worldPoints.empty() ? glm::vec3(0) : m_worldPoints[0].position;
  int i;
  float t;
  Locate(percent, i, t);
  const Segment& s = m_segments[static_cast<size_t>(i)];
  return ((s.a * t + s.b) * t + s.c) * t + s.d;
}

SplineSample SplineComputer::SampleAt(double percent) const {
  SplineSample out;
  out.percent = ClampPercent(percent);
  if (m_segments.empty()) {
    if (!m_samples.empty()) {
      out = m_samples[0];
      out.percent = 0.0;
    }
    return out;
  }
  int i;
  float t;
  Locate(percent, i, t);
  const Segment& s = m_segments[static_cast<size_t>(i)];
  const SplinePoint& p1 = m_worldPoints[static_cast<size_t>(i)];
  const SplinePoint& p2 = m_worldPoints[static_cast<size_t>(i + 1)];
  out.position = ((s.a * t + s.b) * t + s.c) * t + s.d;
  // The derivative vanishes on zero-length segments and could vanish elsewhere; the stored chord
  // then supplies a direction.
  out.forward = NormalizeOr((3.0f * s.a * t + 2.0f * s.b) * t + s.c, s.chord);
  // Keep the authored lean but make the frame orthonormal; a normal along the path falls back
  // to world up, and a vertical path to world forward.
  glm::vec3 up = glm::mix(p1.normal, p2.normal, t);
  // Removes the part of the blended normal that lies along forward. What remains is perpendicular
  // to the path, and a nearly zero rest means the normal was parallel to it.
  up -= out.forward * glm::dot(up, out.forward);
  if (glm::dot(up, up) < 1e-8f) {
    up = glm::vec3(0, 1, 0) - out.forward * out.forward.y;
    if (glm::dot(up, up) < 1e-8f) up = glm::vec3(0, 0, 1) - out.forward * out.forward.z;
  }
  out.up = glm::normalize(up);
  // The operand order fixes the handedness: up +Y and forward +Z give right +X.
  out.right = glm::cross(out.up, out.forward);
  out.size = p1.size + (p2.size - p1.size) * t;
  return out;
}

SplineSample SplineComputer::Evaluate(double percent) const {
  EnsureBuilt();
  return SampleAt(percent);
}

glm::vec3 SplineComputer::EvaluatePosition(double percent) const {
  EnsureBuilt();
  return PositionAt(percent);
}

double SplineComputer::DistanceAtUnchecked(double percent) const {
  if (m_distances.size() < 2 || m_segments.empty()) return 0.0;
  // The table holds the span ends; inside a span the length is integrated on the curve, so
  // that it agrees with the positions Evaluate gives.
  const size_t spans = m_distances.size() - 1;
  const size_t rate = spans / m_segments.size();
  // Example with 3 segments at rate 10: percent 0.55 gives x = 16.5, so k = 16, segment 1, and the
  // length from t = 0.6 to 0.65 is added to m_distances[16].
  double x = ClampPercent(percent) * static_cast<double>(spans);
  size_t k = std::min(static_cast<size_t>(x), spans - 1);
  if (x <= static_cast<double>(k)) return m_distances[k];
  const size_t seg = k / rate;
  const double tk = static_cast<double>(k % rate) / static_cast<double>(rate);
  const double t = std::min(x / static_cast<double>(rate) - static_cast<double>(seg), 1.0);
  return m_distances[k] + ArcLength(m_segments[seg], tk, t);
}

double SplineComputer::DistanceAtPercent(double percent) const {
  EnsureBuilt();
  return DistanceAtUnchecked(percent);
}

double SplineComputer::PercentAtDistance(double distance) const {
  EnsureBuilt();
  if (m_distances.size() < 2 || m_segments.empty() || distance <= 0.0) return 0.0;
  if (distance >= m_distances.back()) return 1.0;
  const size_t spans = m_distances.size() - 1;
  const size_t rate = spans / m_segments.size();
  // upper_bound finds the first entry beyond the distance, and one step back is the start of the
  // span. Equal entries from zero-length spans are passed over: in {0, 2, 2, 5}, distance 2 gives
  // k = 2, and the span from 2 to 5 is used.
  size_t k = static_cast<size_t>(std::upper_bound(m_distances.begin(), m_distances.end(), distance) - m_distances.begin());
  k = std::clamp<size_t>(k, 1, spans) - 1;
  const double span = m_distances[k + 1] - m_distances[k];
  const double want = distance - m_distances[k];
  if (span <= 0.0 || want <= 0.0) return static_cast<double>(k) / static_cast<double>(spans);

  // The curve parameter is not the distance: a linear guess inside the span would move a
  // follower by up to a seventh too far or too short. Newton's method on the arc length, kept
  // inside the span's bracket (bisecting when a step would leave it), lands within a
  // nanometre in two or three steps.
  const Segment& s = m_segments[k / rate];
  const double h = 1.0 / static_cast<double>(rate);
  const double t0 = static_cast<double>(k % rate) * h;
  // Arc length never decreases with t, so the root stays between lo and hi as each evaluation
  // moves one of them.
  double lo = t0, hi = t0 + h;
  double t = t0 + h * want / span;
  for (int i = 0; i < 8; ++i) {
    const double err = ArcLength(s, t0, t) - want;
    if (std::abs(err) < 1e-10) break;
    if (err > 0.0) hi = t;
    else lo = t;
    // Speed is the derivative of arc length, which makes err / speed the Newton step. Where the
    // curve nearly stands still the step would explode, so the bracket is halved instead.
    const double speed = SegmentSpeed(s, t);
    double next = speed > 1e-12 ? t - err / speed : 0.5 * (lo + hi);
    // Written as a negated test so that a NaN step also falls back to bisection.
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    t = next;
  }
  const double seg = static_cast<double>(k / rate);
  return std::min((seg + t) / static_cast<double>(m_segments.size()), 1.0);
}

double SplineComputer::CalculateLength(double from, double to) const {
  EnsureBuilt();
  // Both ends come from the same distance function, so only their difference matters and the
  // arguments may come in either order.
  return std::abs(DistanceAtUnchecked(to) - DistanceAtUnchecked(from));
}

double SplineComputer::Travel(double startPercent, double distance, SplineDirection direction, double* travelled) const {
  FW_ASSERT(std::isfinite(startPercent) && std::isfinite(distance), "spline travel needs finite numbers");
  EnsureBuilt();
  double from = DistanceAtUnchecked(startPercent);
  double signedDistance = direction == SplineDirection::Forward ? distance : -distance;
  double length = m_distances.empty() ? 0.0 : m_distances.back();
  // Clamping to the curve's ends is what stops the move there. From 8 on a length of 10, a
  // distance of 5 gives target 10 and travelled 2.
  double target = std::clamp(from + signedDistance, 0.0, length);
  if (travelled) *travelled = std::abs(target - from);
  // Returns the given percent when nothing moved. Converting through distance and back could shift
  // it by rounding, or jump across a zero-length stretch where many percents share one distance.
  if (target == from) return ClampPercent(startPercent);
  return PercentAtDistance(target);
}

SplineSample SplineComputer::Project(const glm::vec3& point, double from, double to, int subdivisions) const {
  EnsureBuilt();
  if (m_samples.size() < 2) return m_samples.empty() ? SplineSample{} : m_samples[0];
  from = ClampPercent(from);
  to = ClampPercent(to);
  if (from > to) std::swap(from, to);

  // Nearest span of the sample polyline inside the range. Segments are visited nearest first
  // by their bounding spheres, and skipped once a sphere cannot beat the best span so far.
  const size_t spans = m_samples.size() - 1;
  const size_t rate = spans / m_segments.size();
  const double spanPercent = 1.0 / static_cast<double>(spans);
  // The first span is rounded down and the end, which is exclusive, rounded up. With 30 spans,
  // 0.25 to 0.5 covers spans 7 to 14. The max keeps at least one span when from equals to.
  const size_t firstSpan = std::min(static_cast<size_t>(from * static_cast<double>(spans)), spans - 1);
  const size_t endSpan = std::max(std::min(static_cast<size_t>(std::ceil(to * static_cast<double>(spans))), spans), firstSpan + 1);
  double best = from;
  float bestDist2 = INFINITY;
  auto scanSpans = [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      const glm::vec3& a = m_samples[k].position;
      glm::vec3 ab = m_samples[k + 1].position - a;
      float len2 = glm::dot(ab, ab);
      float s = len2 > 0.0f ? std::clamp(glm::dot(point - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      // The percent is clamped to the caller's range before the distance is measured, so a span
      // cut by from or to competes with its nearest permitted point, not one outside the range.
      double percent = std::clamp((static_cast<double>(k) + s) * spanPercent, from, to);
      glm::vec3 onChord = a + ab * static_cast<float>(percent * static_cast<double>(spans) - static_cast<double>(k));
      float d2 = glm::dot(point - onChord, point - onChord);
      if (d2 < bestDist2) {
        bestDist2 = d2;
        best = percent;
      }
    }
  };
  const size_t firstSeg = firstSpan / rate, endSeg = (endSpan - 1) / rate + 1;
  // Trims a segment's spans to the requested range, since the first and last segments may be only
  // partly inside it.
  auto segSpans = [&](size_t seg, size_t& b, size_t& e) {
    b = std::max(seg * rate, firstSpan);
    e = std::min((seg + 1) * rate, endSpan);
  };
  // The segment with the closest sphere centre is scanned first. It need not hold the answer; it
  // only provides a small bestDist2 early, so that more of the others can be skipped.
  size_t nearest = firstSeg;
  float nearestDist = INFINITY;
  for (size_t seg = firstSeg; seg < endSeg; ++seg) {
    float d = glm::distance(point, m_bounds[seg].centre);
    if (d < nearestDist) {
      nearestDist = d;
      nearest = seg;
    }
  }
  size_t b, e;
  segSpans(nearest, b, e);
  scanSpans(b, e);
  for (size_t seg = firstSeg; seg < endSeg; ++seg) {
    if (seg == nearest) continue;
    // The gap is the least possible distance to anything in the sphere, chords between its samples
    // included. A gap of zero or less means the point is inside, and squaring it would lose the
    // sign, so such a segment is scanned.
    float gap = glm::distance(point, m_bounds[seg].centre) - m_bounds[seg].radius;
    if (gap > 0.0f && gap * gap >= bestDist2) continue;
    segSpans(seg, b, e);
    scanSpans(b, e);
  }

  // Refine on the curve: the chord estimate is within one span of the answer.
  glm::vec3 bestPos = PositionAt(best);
  // The distance is measured again on the curve: the earlier value belongs to the chord, and
  // comparing curve candidates with it could reject real improvements.
  bestDist2 = glm::dot(point - bestPos, point - bestPos);
  double step = spanPercent;
  for (int i = 0; i < subdivisions; ++i) {
    step *= 0.5;
    // Both candidates are taken around the same centre, even if the first one has already improved
    // best. With 4 subdivisions the steps are 1/2, 1/4, 1/8 and 1/16 of a span; with 0 the chord
    // estimate stands.
    double centre = best;
    for (double candidate : {centre - step, centre + step}) {
      candidate = std::clamp(candidate, from, to);
      glm::vec3 p = PositionAt(candidate);
      float d2 = glm::dot(point - p, point - p);
      if (d2 < bestDist2) {
        bestDist2 = d2;
        best = candidate;
      }
    }
  }
  return SampleAt(best);
}

const std::vector<SplineSample>& SplineComputer::samples() const {
  EnsureBuilt();
  // Refers to the cache itself, so a later rebuild replaces the contents under a caller that holds
  // on to it.
  return m_samples;
}

std::vector<SplineComputer::NodeLink> SplineComputer::GetNodes() const {
  std::vector<NodeLink> out;
  for (const auto& link : m_nodes)
    if (link.node) out.push_back(link);
  return out;
}

SplineNode* SplineComputer::GetNode(int pointIndex) const {
  for (const auto& link : m_nodes)
    if (link.pointIndex == pointIndex && link.node) return link.node.Get();
  return nullptr;
}

void SplineComputer::AttachNode(SplineNode* node, int pointIndex) {
  FW_ASSERT(node != nullptr, "attaching a null spline node");
  NodeLink link{Ref<SplineNode>(node), pointIndex};
  // Attaching the same node to the same point twice keeps one link, so a passing follower does not
  // find it doubled.
  if (std::find(m_nodes.begin(), m_nodes.end(), link) != m_nodes.end()) return;
  // Dead nodes are dropped here rather than on every query.
  std::erase_if(m_nodes, [](const NodeLink& l) { return !l.node; });
  // Inserting after links with an equal index keeps the list sorted and preserves attach order on
  // a point, so GetNode returns the earliest live one.
  auto at = std::upper_bound(m_nodes.begin(), m_nodes.end(), pointIndex,
                             [](int index, const NodeLink& l) { return index < l.pointIndex; });
  m_nodes.insert(at, link);
}

void SplineComputer::DetachNode(SplineNode* node, int pointIndex) {
  // Matches both the point and the node's id, so links from the same node to other points stay.
  std::erase_if(m_nodes, [&](const NodeLink& l) {
    return l.pointIndex == pointIndex && l.node.id() == static_cast<const Object*>(node)->id();
  });
}

Status FieldTraits<SplinePoint>::Read(const Json& j, SplinePoint& out, const FieldContext& ctx) {
  // A point far out makes the spline's length infinite and every percent on it NaN.
  auto within = [](const glm::vec3& v, double limit) {
    // A NaN component fails these comparisons and is therefore rejected too.
    return std::abs(v.x) <= limit && std::abs(v.y) <= limit && std::abs(v.z) <= limit;
  };
  auto farOut = [&](const Json& position) {
    return MakeError(fmt::format("{}must be within {} of the origin, got {}", ctx.Where(), kMaxSceneCoordinate, position.dump()));
  };
  if (j.is_array()) {
    // The short form reads only a position and leaves the normal and size already in out.
    if (Status s = FieldTraits<glm::vec3>::Read(j, out.position, ctx); !s) return s;
    return within(out.position, kMaxSceneCoordinate) ? Status{} : farOut(j);
  }
  if (!j.is_object() || !j.contains("position"))
    return detail::TypeError(ctx, "a point [x, y, z] or {\"position\": [x, y, z], \"normal\", \"size\"}", j);
  // The object form fills a local point and copies it at the end, so an error in a later key
  // leaves out untouched. Absent keys keep SplinePoint's defaults.
  SplinePoint p;
  if (Status s = FieldTraits<glm::vec3>::Read(j["position"], p.position, ctx); !s) return s;
  if (!within(p.position, kMaxSceneCoordinate)) return farOut(j["position"]);
  if (j.contains("normal")) {
    if (Status s = FieldTraits<glm::vec3>::Read(j["normal"], p.normal, ctx); !s) return s;
    if (!within(p.normal, kMaxSceneScale))
      return MakeError(fmt::format("{0}normal must be from -{1} to {1} in each component, got {2}", ctx.Where(),
                                   kMaxSceneScale, j["normal"].dump()));
    // Tested before normalizing, which would divide by a length of about zero.
    if (glm::length(p.normal) < 1e-6f) return detail::TypeError(ctx, "a non-zero normal", j["normal"]);
    p.normal = glm::normalize(p.normal);
  }
  if (j.contains("size")) {
    if (Status s = FieldTraits<float>::Read(j["size"], p.size, ctx); !s) return s;
    if (std::abs(p.size) > kMaxSceneScale)
      return MakeError(fmt::format("{0}size must be from -{1} to {1}, got {2}", ctx.Where(), kMaxSceneScale, j["size"].dump()));
  }
  out = p;
  return {};
}

FW_REGISTER_COMPONENT(SplineComputer)

}  // namespace fw
