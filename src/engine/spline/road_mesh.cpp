/*
 * Samples a spline into cross-section rings and stitches them into triangle strips, one per
 * visible face of the road. Each ring holds both road edges, the local frame and the texture
 * coordinate along the road. Every strip reads the same rings and differs only in the edge it
 * picks from them and in its normal.
 */
#include "engine/spline/road_mesh.h"

#include <vector>

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/spline/spline_computer.h"

namespace fw {

namespace {

struct Ring {
  glm::vec3 left, right, up, side;  // side: the spline's right
  float v;
};

// Adds one strip: per ring an edge from a (u = 0) to b (u = 1). The caller orders a and b so
// that cross(along, b - a) points along the strip's normal.
template <class Edge>
void AddStrip(MeshData& mesh, const std::vector<Ring>& rings, Edge edge) {
  // Each strip starts its own vertices, so neighbouring faces share none and keep separate
  // normals.
  const auto base = static_cast<uint32_t>(mesh.positions.size());
  for (const Ring& r : rings) {
    glm::vec3 a, b, n;
    edge(r, a, b, n);
    mesh.positions.push_back(a);
    mesh.positions.push_back(b);
    mesh.normals.push_back(n);
    mesh.normals.push_back(n);
    mesh.uvs.emplace_back(0.0f, r.v);
    mesh.uvs.emplace_back(1.0f, r.v);
  }
  // Two triangles join ring k to the next one. With base 0 and k = 1 they are (2, 4, 3) and (3, 4,
  // 5). Writing k + 1 < size avoids unsigned wrap-around for an empty list.
  for (uint32_t k = 0; k + 1 < rings.size(); ++k) {
    uint32_t a0 = base + 2 * k, b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
    mesh.indices.insert(mesh.indices.end(), {a0, a1, b0, b0, a1, b1});
  }
}

}  // namespace

MeshData RoadMesh::Build(const SplineComputer& spline, const Settings& settings) {
  FW_ASSERT(settings.segments >= 1, "a road needs at least one segment");
  FW_ASSERT(settings.width > 0.0f && settings.textureLength > 0.0f, "road width and texture length must be positive");
  FW_ASSERT(settings.wallHeight >= 0.0f && settings.thickness >= 0.0f, "road walls and thickness cannot be negative");
  MeshData mesh;
  if (spline.PointCount() < 2) {
    Log::Warning("RoadMesh: spline '{}' has {} points; no road built",
                 spline.gameObject() ? spline.gameObject()->name : std::string(), spline.PointCount());
    return mesh;
  }

  // Rings at equal distances, so that v and the triangle sizes are even along the road.
  const double length = spline.CalculateLength();
  std::vector<Ring> rings;
  rings.reserve(static_cast<size_t>(settings.segments) + 1);
  // Inclusive, since n segments need n + 1 rings. With 64 segments a strip has 130 vertices and
  // 384 indices.
  for (int k = 0; k <= settings.segments; ++k) {
    double distance = length * k / settings.segments;
    // Evaluate takes a percent, so the distance is converted first.
    SplineSample s = spline.Evaluate(spline.PercentAtDistance(distance));
    // Half the width to each side: width 8 at point size 1.5 puts the edges 6 units from the
    // centre.
    glm::vec3 half = s.right * (settings.width * 0.5f * s.size);
    rings.push_back({s.position - half, s.position + half, s.up, s.right,
                     static_cast<float>(distance / settings.textureLength)});
  }

  const float h = settings.wallHeight, t = settings.thickness;
  AddStrip(mesh, rings, [](const Ring& r, glm::vec3& a, glm::vec3& b, glm::vec3& n) {
    a = r.left, b = r.right, n = r.up;
  });
  // Inner wall faces, with normals towards the road. The left wall runs top to bottom and the
  // right one bottom to top, which makes their windings face each other. Zero height is skipped,
  // as its triangles would have no area.
  if (h > 0.0f) {
    AddStrip(mesh, rings, [h](const Ring& r, glm::vec3& a, glm::vec3& b, glm::vec3& n) {
      a = r.left + r.up * h, b = r.left, n = r.side;
    });
    AddStrip(mesh, rings, [h](const Ring& r, glm::vec3& a, glm::vec3& b, glm::vec3& n) {
      a = r.right, b = r.right + r.up * h, n = -r.side;
    });
  }
  // One quad per segment covers slab side and wall back together: height 1 and thickness 0.5 give
  // a face 1.5 high. Either part alone is enough to need it.
  if (h > 0.0f || t > 0.0f) {
    AddStrip(mesh, rings, [h, t](const Ring& r, glm::vec3& a, glm::vec3& b, glm::vec3& n) {
      a = r.left - r.up * t, b = r.left + r.up * h, n = -r.side;
    });
    AddStrip(mesh, rings, [h, t](const Ring& r, glm::vec3& a, glm::vec3& b, glm::vec3& n) {
      a = r.right + r.up * h, b = r.right - r.up * t, n = r.side;
    });
  }
  // The underside goes from right to left, the reverse of the road surface, so that its triangles
  // face down.
  if (t > 0.0f) {
    AddStrip(mesh, rings, [t](const Ring& r, glm::vec3& a, glm::vec3& b, glm::vec3& n) {
      a = r.right - r.up * t, b = r.left - r.up * t, n = -r.up;
    });
  }
  return mesh;
}

}  // namespace fw
