/*
 * Generates the built-in shapes as indexed triangles and computes normals for meshes that lack
 * them. The generators append vertices with their normals first and then connect them through
 * AddTriangle, which settles the winding from those normals. Flat shapes are put together from
 * AddFace, while the cylinder and capsule sweep a profile around Y with Revolve. ByName maps a
 * name to a generator with its default sizes.
 */
#include "engine/render/mesh_primitives.h"

#include <cmath>
#include <string>

#include <fmt/format.h>
#include <glm/gtc/constants.hpp>

namespace fw::MeshPrimitives {
namespace {

constexpr float kPi = glm::pi<float>();

uint32_t AddVertex(MeshData& m, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// Generators think in grids; the winding rule (clockwise from the front) is enforced here
// against the vertex normals so that no generator has to get it right by hand.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
  const glm::vec3& pa = m.positions[a];
  // For a (0,0,0), b (1,0,0), c (0,1,0) with normals (0,0,-1), the cross product is (0,0,1) and
  // the dot product is -3, so b and c swap. The normals must therefore be in place before a
  // triangle is added.
  glm::vec3 face = glm::cross(m.positions[b] - pa, m.positions[c] - pa);
  glm::vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
  if (glm::dot(face, n) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// Corners go round the outline in either direction; the quad is split along the diagonal from a to
// c.
void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  AddTriangle(m, a, b, c);
  AddTriangle(m, a, c, d);
}

// A flat face spanned by two edge vectors from a corner.
void AddFace(MeshData& m, const glm::vec3& corner, const glm::vec3& du, const glm::vec3& dv, const glm::vec3& n) {
  // Each face gets four vertices of its own, so neighbouring faces keep separate normals and the
  // edge between them stays sharp. u runs along du and v along dv.
  uint32_t a = AddVertex(m, corner, n, {0, 0});
  uint32_t b = AddVertex(m, corner + du, n, {1, 0});
  uint32_t c = AddVertex(m, corner + du + dv, n, {1, 1});
  uint32_t d = AddVertex(m, corner + dv, n, {0, 1});
  AddQuad(m, a, b, c, d);
}

}  // namespace

// Six faces make 24 vertices and 36 indices. At unit size h is 0.5, so the first face starts at
// (-0.5, -0.5, 0.5) and spans 1 by 1 towards +X and +Y.
MeshData Box(const glm::vec3& size) {
  MeshData m;
  glm::vec3 h = size * 0.5f;
  AddFace(m, {-h.x, -h.y, h.z}, {2 * h.x, 0, 0}, {0, 2 * h.y, 0}, {0, 0, 1});
  AddFace(m, {h.x, -h.y, -h.z}, {-2 * h.x, 0, 0}, {0, 2 * h.y, 0}, {0, 0, -1});
  AddFace(m, {h.x, -h.y, h.z}, {0, 0, -2 * h.z}, {0, 2 * h.y, 0}, {1, 0, 0});
  AddFace(m, {-h.x, -h.y, -h.z}, {0, 0, 2 * h.z}, {0, 2 * h.y, 0}, {-1, 0, 0});
  AddFace(m, {-h.x, h.y, -h.z}, {2 * h.x, 0, 0}, {0, 0, 2 * h.z}, {0, 1, 0});
  AddFace(m, {-h.x, -h.y, h.z}, {2 * h.x, 0, 0}, {0, 0, -2 * h.z}, {0, -1, 0});
  return m;
}

MeshData Sphere(int segments, int rings, float radius) {
  MeshData m;
  segments = std::max(segments, 3);
  // With a single ring both pole tests below would skip their triangle and the sphere would have
  // none.
  rings = std::max(rings, 2);
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / static_cast<float>(rings);
    float phi = v * kPi;
    // Runs to `segments` inclusive: the last column repeats the first position with u = 1 instead
    // of 0, so the texture does not run backwards across the seam. The defaults give 17 rows of 25
    // vertices.
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / static_cast<float>(segments);
      float theta = u * 2 * kPi;
      glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      AddVertex(m, n * radius, n, {u, 1 - v});
    }
  }
  auto at = [&](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // All vertices of a pole row sit at one point, so the triangle with two corners there has no
      // area. It is left out in the first and last rows, which leaves 720 triangles for the
      // defaults.
      if (r != 0) AddTriangle(m, at(r, s), at(r, s + 1), at(r + 1, s + 1));
      if (r != rings - 1) AddTriangle(m, at(r, s), at(r + 1, s + 1), at(r + 1, s));
    }
  return m;
}

namespace {
// Rings of a surface of revolution around Y: (radius, y, outward normal in the XY half-plane).
struct Profile {
  float radius, y;
  glm::vec2 normal;
};

// Appends to whatever the mesh already holds, hence `base`. The profile needs at least two
// entries, since v divides by its size minus one, and each entry a normal that is not zero.
void Revolve(MeshData& m, const std::vector<Profile>& profile, int segments) {
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (size_t i = 0; i < profile.size(); ++i) {
    const Profile& p = profile[i];
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / static_cast<float>(segments);
      float theta = u * 2 * kPi;
      glm::vec3 dir(std::cos(theta), 0, std::sin(theta));
      glm::vec3 n = glm::normalize(dir * p.normal.x + glm::vec3(0, p.normal.y, 0));
      AddVertex(m, dir * p.radius + glm::vec3(0, p.y, 0), n, {u, static_cast<float>(i) / static_cast<float>(profile.size() - 1)});
    }
  }
  uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    // An entry of radius zero is a pole; as in Sphere, the triangle with two corners on it is
    // skipped.
    bool degenerateTop = profile[i].radius <= 0, degenerateBottom = profile[i + 1].radius <= 0;
    for (int s = 0; s < segments; ++s) {
      uint32_t a = base + static_cast<uint32_t>(i) * stride + static_cast<uint32_t>(s);
      uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
      if (!degenerateTop) AddTriangle(m, a, b, c);
      if (!degenerateBottom) AddTriangle(m, a, c, d);
    }
  }
}

// The rim gets its own vertices with a vertical normal; sharing those of the side wall would shade
// the edge as if it were rounded. The uvs map the disc into a circle around (0.5, 0.5).
void Cap(MeshData& m, float y, float radius, int segments, float normalY) {
  glm::vec3 n(0, normalY, 0);
  uint32_t centre = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
  uint32_t first = static_cast<uint32_t>(m.positions.size());
  for (int s = 0; s <= segments; ++s) {
    float theta = static_cast<float>(s) / static_cast<float>(segments) * 2 * kPi;
    AddVertex(m, {std::cos(theta) * radius, y, std::sin(theta) * radius}, n,
              {0.5f + 0.5f * std::cos(theta), 0.5f + 0.5f * std::sin(theta)});
  }
  // The same order serves top and bottom caps, because AddTriangle turns the triangles to match
  // normalY.
  for (int s = 0; s < segments; ++s) AddTriangle(m, centre, first + static_cast<uint32_t>(s), first + static_cast<uint32_t>(s) + 1);
}
}  // namespace

MeshData Cylinder(int segments, float radius, float height) {
  MeshData m;
  segments = std::max(segments, 3);
  float h = height * 0.5f;
  Revolve(m, {{radius, h, {1, 0}}, {radius, -h, {1, 0}}}, segments);
  Cap(m, h, radius, segments, 1);
  Cap(m, -h, radius, segments, -1);
  return m;
}

MeshData Capsule(int segments, int rings, float radius, float height) {
  MeshData m;
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  // Half the length of the straight part: 2 * 0.5 - 0.5 = 0.5 for the defaults, which puts the
  // poles at y = 1 and -1. A height below twice the radius gives 0, and the result is a sphere of
  // the full radius, taller than asked.
  float half = std::max(0.0f, height * 0.5f - radius);
  std::vector<Profile> profile;
  for (int r = 0; r <= rings; ++r) {  // top hemisphere, pole first
    float a = static_cast<float>(r) / static_cast<float>(rings) * kPi * 0.5f;
    profile.push_back({std::sin(a) * radius, half + std::cos(a) * radius, {std::sin(a), std::cos(a)}});
  }
  // The equator is in the profile twice, at +half and -half; the band Revolve makes between the
  // two entries is the straight side.
  for (int r = 0; r <= rings; ++r) {  // bottom hemisphere, equator first
    float a = kPi * 0.5f + static_cast<float>(r) / static_cast<float>(rings) * kPi * 0.5f;
    profile.push_back({std::sin(a) * radius, -half + std::cos(a) * radius, {std::sin(a), std::cos(a)}});
  }
  Revolve(m, profile, segments);
  return m;
}

// Neighbouring cells share vertices: the defaults give 11 by 11 vertices from (-5, 0, -5) to (5,
// 0, 5) and 200 triangles. The uvs cover the whole plane once, not once per cell.
MeshData Plane(float size, int subdivisions) {
  MeshData m;
  subdivisions = std::max(subdivisions, 1);
  float h = size * 0.5f;
  for (int z = 0; z <= subdivisions; ++z)
    for (int x = 0; x <= subdivisions; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(subdivisions);
      float v = static_cast<float>(z) / static_cast<float>(subdivisions);
      AddVertex(m, {-h + u * size, 0, -h + v * size}, {0, 1, 0}, {u, v});
    }
  auto at = [&](int z, int x) { return static_cast<uint32_t>(z * (subdivisions + 1) + x); };
  for (int z = 0; z < subdivisions; ++z)
    for (int x = 0; x < subdivisions; ++x) AddQuad(m, at(z, x), at(z, x + 1), at(z + 1, x + 1), at(z + 1, x));
  return m;
}

MeshData Quad() {
  MeshData m;
  // The edges alone would face +Z; the normal given here makes AddTriangle reverse both triangles.
  AddFace(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
  return m;
}

MeshData Wedge() {
  MeshData m;
  const float h = 0.5f;
  // Bottom, back (tall side at +Z), slope, and the two triangular sides.
  AddFace(m, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0});
  AddFace(m, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // Perpendicular to the slope's edge (0, 1, 1), as 1 - 1 = 0, and pointing up and towards the low
  // end.
  glm::vec3 slopeN = glm::normalize(glm::vec3(0, 1, -1));
  AddFace(m, {-h, -h, -h}, {1, 0, 0}, {0, 1, 1}, slopeN);
  for (float x : {-h, h}) {
    glm::vec3 n(x > 0 ? 1.0f : -1.0f, 0, 0);
    uint32_t a = AddVertex(m, {x, -h, -h}, n, {0, 0});
    uint32_t b = AddVertex(m, {x, -h, h}, n, {1, 0});
    uint32_t c = AddVertex(m, {x, h, h}, n, {1, 1});
    AddTriangle(m, a, b, c);
  }
  return m;
}

// Names are matched exactly, including case. The aliases are accepted here too, for callers that
// do not come through Mesh::Primitive.
Result<MeshData> ByName(std::string_view name) {
  if (name == "Box" || name == "Cube") return Box();
  if (name == "Sphere") return Sphere();
  if (name == "Cylinder") return Cylinder();
  if (name == "Capsule") return Capsule();
  if (name == "Plane") return Plane();
  if (name == "Quad") return Quad();
  if (name == "Wedge" || name == "Ramp") return Wedge();
  return MakeError(fmt::format("unknown primitive mesh \"{}\" (Box, Sphere, Cylinder, Capsule, Plane, Quad, Wedge)", name));
}

void ComputeNormals(MeshData& mesh) {
  mesh.normals.assign(mesh.positions.size(), glm::vec3(0));
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    if (a >= mesh.positions.size() || b >= mesh.positions.size() || c >= mesh.positions.size()) continue;
    // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so large
    // faces pull a shared normal more. Its direction follows the index order, which must match the
    // winding AddTriangle produces.
    glm::vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    mesh.normals[a] += face;
    mesh.normals[b] += face;
    mesh.normals[c] += face;
  }
  for (auto& n : mesh.normals) {
    float len = glm::length(n);
    // Vertices used by no triangle, or whose faces cancel out, get an upward normal instead of a
    // division by zero.
    n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  }
}

}  // namespace fw::MeshPrimitives
