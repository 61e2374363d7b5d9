/*
 * Builds road meshes from splines and checks vertex and index counts, width, texture coordinates
 * and the side that faces are seen from. Each case places points on a spline, fills in the
 * settings and passes both to RoadMesh::Build, which returns plain arrays to inspect. A shared
 * helper compares triangle winding with the stored normals, on a straight road and on a banked
 * bend with walls and a slab.
 */
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/spline/road_mesh.h"
#include "engine/spline/spline_computer.h"
#include "support/test_context.h"

using fw::MeshData;
using fw::RoadMesh;
using fw::SplineComputer;

namespace {

// Every triangle must face the way its vertex normals point.
void ExpectWindingMatchesNormals(const MeshData& mesh) {
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    // Checked before the positions are read below. A failed ASSERT leaves this helper but not the
    // test that called it.
    ASSERT_LT(std::max({a, b, c}), mesh.positions.size());
    glm::vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    // The sum needs no normalising, because just the sign of the dot product counts. A triangle
    // without area gives 0 and fails too.
    glm::vec3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    ASSERT_GT(glm::dot(face, normal), 0.0f) << "triangle " << i / 3;
  }
}

}  // namespace

TEST(RoadMesh, FlatRoadHasWidthUpNormalsAndWorldUnitTiling) {
  fw::testing::TestContext ctx;
  auto* s = ctx.SpawnWith<SplineComputer>("road");
  s->SetPoints({{0, 0, 0}, {0, 0, 50}, {0, 0, 100}});
  RoadMesh::Settings settings;
  settings.width = 8;
  settings.segments = 10;
  settings.textureLength = 4;
  MeshData mesh = RoadMesh::Build(*s, settings);

  // 10 segments have 11 cross-sections of 2 vertices, hence 22, and 10 * 2 triangles of 3 indices,
  // hence 60.
  ASSERT_EQ(mesh.positions.size(), 22u);
  EXPECT_EQ(mesh.normals.size(), 22u);
  EXPECT_EQ(mesh.uvs.size(), 22u);
  EXPECT_EQ(mesh.indices.size(), 60u);
  for (size_t k = 0; k < 11; ++k) {
    SCOPED_TRACE(k);
    const glm::vec3& left = mesh.positions[2 * k];
    const glm::vec3& right = mesh.positions[2 * k + 1];
    EXPECT_NEAR(glm::distance(left, right), 8.0f, 1e-4f);
    EXPECT_NEAR(left.x, -4.0f, 1e-4f);
    EXPECT_NEAR(left.z, 10.0f * static_cast<float>(k), 1e-3f);
    EXPECT_EQ(mesh.normals[2 * k], glm::vec3(0, 1, 0));
    EXPECT_EQ(mesh.uvs[2 * k].x, 0.0f);
    EXPECT_EQ(mesh.uvs[2 * k + 1].x, 1.0f);
    // A segment is 10 units long and the texture repeats every 4, so v grows by 2.5 per
    // cross-section.
    EXPECT_NEAR(mesh.uvs[2 * k].y, 2.5f * static_cast<float>(k), 1e-3f);
  }
  ExpectWindingMatchesNormals(mesh);
}

TEST(RoadMesh, WallsAndSlabAddStripsThatFaceOutwards) {
  struct Case {
    const char* name;
    float wallHeight, thickness;
    size_t strips;
  };
  // The strips do not simply add up: walls bring 4 more and the slab 3 more, but both together
  // make 6, not 8.
  const Case cases[] = {
      {"flat", 0, 0, 1}, {"walls", 1.5f, 0, 5}, {"slab", 0, 0.5f, 4}, {"walls and slab", 1.5f, 0.5f, 6}};
  fw::testing::TestContext ctx;
  // A banked bend, so that the frame is neither axis-aligned nor upright.
  auto* s = ctx.SpawnWith<SplineComputer>("bend");
  std::vector<fw::SplinePoint> pts;
  for (int i = 0; i < 6; ++i) {
    float a = glm::half_pi<float>() * static_cast<float>(i) / 5.0f;
    // The normal leans towards the centre of the bend, 1 part inwards to 3 parts up, about 18
    // degrees.
    pts.emplace_back(glm::vec3(60.0f * std::sin(a), 0.0f, 60.0f * std::cos(a)),
                     glm::normalize(glm::vec3(-std::sin(a), 3.0f, -std::cos(a))), 1.0f);
  }
  s->SetPoints(pts);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoadMesh::Settings settings;
    settings.segments = 16;
    settings.wallHeight = c.wallHeight;
    settings.thickness = c.thickness;
    MeshData mesh = RoadMesh::Build(*s, settings);
    // Strips share no vertices: each has its own 17 cross-sections of 2, so "walls" has 5 * 34 =
    // 170.
    EXPECT_EQ(mesh.positions.size(), c.strips * 17 * 2);
    EXPECT_EQ(mesh.indices.size(), c.strips * 16 * 6);
    ExpectWindingMatchesNormals(mesh);
    // The top surface comes first and faces the spline's up.
    for (size_t k = 0; k <= 16; ++k) {
      // Projecting the middle of the pair finds the matching spline frame without assuming how the
      // cross-sections are spaced.
      fw::SplineSample at = s->Project((mesh.positions[2 * k] + mesh.positions[2 * k + 1]) * 0.5f);
      EXPECT_NEAR(glm::dot(mesh.normals[2 * k], at.up), 1.0f, 1e-3f);
    }
  }
}

TEST(RoadMesh, PointSizeScalesTheWidthAndAnEmptySplineGivesNoMesh) {
  fw::testing::TestContext ctx;
  auto* s = ctx.SpawnWith<SplineComputer>("road");
  // The sizes multiply the width of 4: 4 * 1 at the start and 4 * 3 = 12 at the end.
  s->SetPoints({fw::SplinePoint({0, 0, 0}, {0, 1, 0}, 1.0f), fw::SplinePoint({0, 0, 100}, {0, 1, 0}, 3.0f)});
  RoadMesh::Settings settings;
  settings.width = 4;
  settings.segments = 2;
  MeshData mesh = RoadMesh::Build(*s, settings);
  EXPECT_NEAR(glm::distance(mesh.positions[0], mesh.positions[1]), 4.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(mesh.positions[4], mesh.positions[5]), 12.0f, 1e-4f);

  // No points are set, so Build must return empty arrays and log the spline by name.
  auto* empty = ctx.SpawnWith<SplineComputer>("unbuilt");
  MeshData none = RoadMesh::Build(*empty, settings);
  EXPECT_TRUE(none.positions.empty() && none.indices.empty());
  EXPECT_TRUE(ctx.log().Contains("RoadMesh: spline 'unbuilt' has 0 points"));
}
