/*
 * Checks mesh data from three sources: built-in shapes, plain arrays and glTF files. They all have
 * to end up under one convention, clockwise front faces with normals on the same side, and a
 * shared helper tests that for the shapes and the loaded file. The glTF tests write small files
 * into a temporary folder, load them through an asset store rooted there, and remove the folder
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_store.h"
#include "engine/render/gltf_loader.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_primitives.h"

namespace {

namespace fs = std::filesystem;

// Every triangle must wind clockwise seen from the side its vertex normals point to.
void ExpectFrontFacesMatchNormals(const fw::MeshData& m, const std::string& what) {
  // The sizes are compared first because the loop below uses one index for both positions and
  // normals. A failed ASSERT returns from this helper alone, so the calling test carries on.
  ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
  ASSERT_EQ(m.uvs.size(), m.positions.size()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    // For a clockwise triangle this product points to the front. With corners (0,0,0), (0,1,0),
    // (1,0,0) it is (0,1,0) x (1,0,0) = (0,0,-1), the side from which they run clockwise.
    glm::vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // A triangle with no area has no direction to compare, so it is skipped and does not count as
    // a failure.
    if (glm::length(face) < 1e-9f) continue;
    // The sum is left unnormalised, since only the sign of the dot product matters.
    glm::vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    ASSERT_GT(glm::dot(face, n), 0.0f) << what << " triangle " << i / 3;
  }
}

TEST(MeshPrimitives, AllShapesWindOutwardAndFitTheirBounds) {
  struct Case {
    const char* name;
    glm::vec3 min, max;
  } cases[] = {{"Box", glm::vec3(-0.5f), glm::vec3(0.5f)},       {"Sphere", glm::vec3(-0.5f), glm::vec3(0.5f)},
               {"Cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}}, {"Capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
               {"Plane", {-5, 0, -5}, {5, 0, 5}},                 {"Quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
               {"Wedge", glm::vec3(-0.5f), glm::vec3(0.5f)}};
  for (const Case& c : cases) {
    auto mesh = fw::Mesh::Primitive(c.name);
    ASSERT_TRUE(mesh) << mesh.error();
    ExpectFrontFacesMatchNormals(mesh.value()->data(), c.name);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(mesh.value()->boundsMin()[k], c.min[k], 1e-4) << c.name;
      EXPECT_NEAR(mesh.value()->boundsMax()[k], c.max[k], 1e-4) << c.name;
    }
  }
  // The plane faces up and the quad faces the default camera (-Z).
  EXPECT_EQ(fw::MeshPrimitives::Plane().normals[0], glm::vec3(0, 1, 0));
  EXPECT_EQ(fw::MeshPrimitives::Quad().normals[0], glm::vec3(0, 0, -1));
  // A shared primitive is one object while in use.
  EXPECT_EQ(fw::Mesh::Primitive("Box").value(), fw::Mesh::Primitive("Cube").value());
  auto unknown = fw::Mesh::Primitive("Teapot");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("Teapot"), std::string::npos);
}

TEST(Mesh, PlainDataGetsNormalsAndBadIndicesAreDropped) {
  fw::MeshData d;
  d.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  // There are three positions, so index 9 is out of range: the second triangle is dropped whole
  // and the first one stays.
  d.indices = {0, 1, 2, 0, 1, 9};
  fw::Mesh mesh(d, "road");
  EXPECT_EQ(mesh.triangleCount(), 1u);
  // Clockwise seen from -Z: the computed normal points there.
  EXPECT_NEAR(mesh.data().normals[0].z, -1.0f, 1e-6);
  uint64_t v = mesh.version();
  // The same data again still raises the version; contents are not compared to skip the update.
  mesh.SetData(d);
  EXPECT_GT(mesh.version(), v);
}

class GltfFile : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("fw_gltf_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir / "Models"); }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, so it is closed and flushed when the statement ends and the file is
  // complete before a test loads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / "Models" / name) << text; }
};

// One triangle, counter-clockwise seen from +Z as glTF wants, moved 2 along +X by its node.
const char* kTriangle = R"({
  "asset": {"version": "2.0"},
  "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"mesh": 0, "translation": [2, 0, 0]}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": 44, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA="}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]
})";

TEST_F(GltfFile, LoadsIntoOurAxesKeepingTheFrontFace) {
  Write("tri.gltf", kTriangle);
  fw::AssetStore assets(dir.string());
  auto mesh = fw::Mesh::Load(assets, "Models/tri.gltf");
  ASSERT_TRUE(mesh) << mesh.error();
  const fw::MeshData& d = mesh.value()->data();
  ASSERT_EQ(d.positions.size(), 3u);
  EXPECT_EQ(d.positions[0], glm::vec3(-2, 0, 0));  // X mirrored, node transform applied
  EXPECT_EQ(d.positions[1], glm::vec3(-3, 0, 0));
  // The front still faces +Z, and the winding follows our rule for it.
  EXPECT_NEAR(d.normals[0].z, 1.0f, 1e-6);
  // Mirroring X alone would turn the face vector to -Z while the normals stay at +Z, so this
  // passes only if the loader also reverses the order of the corners.
  ExpectFrontFacesMatchNormals(d, "tri.gltf");
  EXPECT_EQ(fw::Mesh::Load(assets, "Models/tri.gltf").value(), mesh.value());  // cached while in use
}

TEST_F(GltfFile, BrokenFilesAreErrorsNamingTheFile) {
  Write("garbled.gltf", "{ this is not json");
  std::string outOfRange = kTriangle;
  // Matching on SCALAR changes the index accessor and leaves the positions alone. It now claims 30
  // two-byte indices, 60 bytes, from a view of 6.
  outOfRange.replace(outOfRange.find("\"count\": 3, \"type\": \"SCALAR\""), 28, "\"count\": 30, \"type\": \"SCALAR\"");
  Write("short.gltf", outOfRange);
  fw::AssetStore assets(dir.string());
  for (const char* name : {"Models/garbled.gltf", "Models/short.gltf", "Models/missing.gltf"}) {
    auto r = fw::Mesh::Load(assets, name);
    ASSERT_FALSE(r) << name;
    // substr(7) cuts off "Models/", so the message needs to hold just the file name.
    EXPECT_NE(r.error().find(std::string(name).substr(7)), std::string::npos) << r.error();
  }
}

}  // namespace
