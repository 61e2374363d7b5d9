#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/core/type_info.h"
#include "engine/spline/spline_direction.h"
#include "engine/spline/spline_point.h"
#include "engine/spline/spline_sample.h"

namespace fw {

class SplineNode;

/// A smooth path through control points: centripetal Catmull-Rom (alpha 0.5), which passes
/// through every point and makes neither cusps nor loops between tightly spaced points.
///
/// Positions along the spline are percents in [0, 1] (double precision). Percent is spread
/// evenly over the segments, so point i of N sits exactly at i / (N - 1); within a segment it
/// is the curve parameter, not the distance. Distances come from an arc-length table built
/// with the sample cache (`sampleRate` samples per segment) and are integrated on the curve
/// inside a sample span, and PercentAtDistance inverts them on the curve: CalculateLength,
/// Travel and PercentAtDistance agree with each other and with the positions Evaluate gives, so
/// a follower covers the same distance every frame.
///
/// Points are in world space or in the object's space (`space` = Space::Self); either way every
/// query answers in world space. The cache is rebuilt on the first query after a change, or at
/// once with RebuildImmediate(). A self-space spline also rebuilds when its object has moved.
///
/// A closed spline keeps its seam explicit: its last point is a copy of its first, so that
/// point percents stay i / (N - 1); SetPoints and SetClosed add the copy when it is missing.
///
/// Scene form: {"type": "SplineComputer", "points": [[x, y, z], ...], "closed": false,
/// "space": 0 (world) or 1 (the object's own space), "sampleRate": 10}; see SplinePoint for
/// points with a normal or a size.
///
/// Main thread only (queries fill the cache lazily).
class SplineComputer final : public Component {
  FW_COMPONENT(SplineComputer)

 public:
  /// A node sitting on one of this spline's points.
  struct NodeLink {
    Ref<SplineNode> node;
    int pointIndex = 0;
    bool operator==(const NodeLink&) const = default;
  };

  static void Describe(TypeBuilder<SplineComputer>& t);

  void Awake() override;

  // Control points, in the spline's space.
  void SetPoints(std::vector<SplinePoint> points);
  void SetPoints(const std::vector<glm::vec3>& positions);
  void SetPoint(int index, const SplinePoint& point);
  const SplinePoint& GetPoint(int index) const;
  const std::vector<SplinePoint>& GetPoints() const { return m_points; }
  int PointCount() const { return static_cast<int>(m_points.size()); }
  /// i / (N - 1); 0 for a spline of fewer than two points.
  double GetPointPercent(int index) const;

  bool isClosed() const { return m_closed; }
  void SetClosed(bool closed);
  Space space() const { return m_space; }
  void SetSpace(Space space);
  /// Cached samples per segment (1..1000). More samples: finer projection and lengths.
  int sampleRate() const { return m_sampleRate; }
  void SetSampleRate(int samplesPerSegment);

  /// Rebuilds the curve, sample cache and length table now.
  void RebuildImmediate();
  /// Grows on every rebuild, so that meshes and followers built on the spline can notice.
  uint64_t buildVersion() const { return m_buildVersion; }

  /// The sample at a percent (clamped to [0, 1]), evaluated on the curve itself, not the cache.
  SplineSample Evaluate(double percent) const;
  glm::vec3 EvaluatePosition(double percent) const;

  /// Distance along the spline between two percents, world units (order does not matter).
  double CalculateLength(double from = 0.0, double to = 1.0) const;
  /// Distance from the start to a percent, and back.
  double DistanceAtPercent(double percent) const;
  double PercentAtDistance(double distance) const;

  /// The point of the spline between `from` and `to` nearest to a world point. The cache finds
  /// the nearest sample span; each subdivision halves the search step on the curve after that.
  SplineSample Project(const glm::vec3& point, double from = 0.0, double to = 1.0, int subdivisions = 4) const;

  /// The percent reached by moving `distance` world units from `startPercent` in `direction`
  /// (a negative distance moves the other way). Stops at the ends; `travelled`, when given,
  /// receives the distance actually covered.
  double Travel(double startPercent, double distance, SplineDirection direction = SplineDirection::Forward,
                double* travelled = nullptr) const;

  /// The cached samples, evenly spaced in percent: PointCount() - 1 segments x sampleRate + 1.
  const std::vector<SplineSample>& samples() const;

  /// The nodes on this spline's points, by point index (live nodes only).
  std::vector<NodeLink> GetNodes() const;
  /// The first node on a point, or null.
  SplineNode* GetNode(int pointIndex) const;
  /// Called by SplineNode when it gains or loses a connection to this spline.
  void AttachNode(SplineNode* node, int pointIndex);
  void DetachNode(SplineNode* node, int pointIndex);
  /// The node links exactly as stored (may hold dead nodes), sorted by point index. For followers.
  const std::vector<NodeLink>& nodeLinks() const { return m_nodes; }

 private:
  struct Segment {
    glm::vec3 a{0}, b{0}, c{0}, d{0};  // p(t) = ((a t + b) t + c) t + d, t in [0, 1]
    glm::vec3 chord{0, 0, 1};          // fallback direction where the curve stands still
  };

  // Speed |dp/dt| of a segment, and its length between two curve parameters.
  static double SegmentSpeed(const Segment& s, double t);
  static double ArcLength(const Segment& s, double t0, double t1);

  void EnsureBuilt() const;
  void Build() const;
  void EnsureSeam();
  void MarkDirty() { m_dirty = true; }
  // Curve queries without the build check.
  void Locate(double percent, int& segment, float& t) const;
  glm::vec3 PositionAt(double percent) const;
  SplineSample SampleAt(double percent) const;
  double DistanceAtUnchecked(double percent) const;

  // Authored state.
  std::vector<SplinePoint> m_points;
  bool m_closed = false;
  Space m_space = Space::World;
  int m_sampleRate = 10;
  std::vector<NodeLink> m_nodes;

  // Cache, filled lazily by the const queries.
  mutable bool m_dirty = true;
  mutable std::vector<SplinePoint> m_worldPoints;
  mutable std::vector<Segment> m_segments;
  mutable std::vector<SplineSample> m_samples;
  mutable std::vector<double> m_distances;  // from the start, one per sample
  struct Bounds {
    glm::vec3 centre{0};
    float radius = 0;
  };
  mutable std::vector<Bounds> m_bounds;  // per segment, around its samples: lets Project skip far segments
  mutable glm::mat4 m_builtMatrix{1.0f};
  mutable uint64_t m_buildVersion = 0;
};

}  // namespace fw
