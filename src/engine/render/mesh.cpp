/*
 * Keeps mesh data drawable and shares meshes by name or file. All data enters through SetData,
 * which repairs it, computes the bounds and stamps a new version. FromReference chooses between
 * Primitive and Load, and both look in one weak cache before they build a mesh and store it there.
 */
#include "engine/render/mesh.h"

#include <atomic>
#include <map>

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/gltf_loader.h"
#include "engine/render/mesh_primitives.h"

namespace fw {
namespace {
// One counter serves all meshes, so no two share a version. It starts at 1, which leaves 0 for a
// mesh not yet stamped.
std::atomic<uint64_t> g_nextVersion{1};

// Shared while something draws them; a weak cache so that unused meshes go away with their scene.
std::map<std::string, std::weak_ptr<Mesh>, std::less<>>& Cache() {
  static std::map<std::string, std::weak_ptr<Mesh>, std::less<>> cache;
  return cache;
}

// Null means either never cached or already freed; callers treat both alike and overwrite the
// entry.
MeshPtr Cached(const std::string& key) {
  auto it = Cache().find(key);
  return it == Cache().end() ? nullptr : it->second.lock();
}
}  // namespace

// The name must be set before SetData runs, because Validate puts it in its warning.
Mesh::Mesh(MeshData data, std::string name) : m_name(std::move(name)) { SetData(std::move(data)); }

void Mesh::SetData(MeshData data) {
  m_data = std::move(data);
  Validate();
  m_version = g_nextVersion++;
}

void Mesh::Validate() {
  size_t n = m_data.positions.size();
  size_t kept = 0;
  // Compacts in place: kept never passes i, so no unread index is overwritten. Writing i + 2 <
  // size avoids the unsigned wrap that size - 2 would give on an empty list. Seven valid indices
  // keep six and drop one.
  for (size_t i = 0; i + 2 < m_data.indices.size(); i += 3) {
    uint32_t a = m_data.indices[i], b = m_data.indices[i + 1], c = m_data.indices[i + 2];
    if (a >= n || b >= n || c >= n) continue;
    m_data.indices[kept++] = a;
    m_data.indices[kept++] = b;
    m_data.indices[kept++] = c;
  }
  if (kept != m_data.indices.size())
    Log::Warning("mesh \"{}\": {} indices out of range or incomplete triangles dropped", m_name, m_data.indices.size() - kept);
  m_data.indices.resize(kept);
  // Comes after the clean-up so that normals are computed from triangles whose indices are all in
  // range.
  if (m_data.normals.size() != n) MeshPrimitives::ComputeNormals(m_data);
  if (m_data.uvs.size() != n) m_data.uvs.assign(n, glm::vec2(0));
  m_min = m_max = glm::vec3(0);
  if (n) {
    // Starts from a real vertex; starting from zero would stretch the bounds to the origin. An
    // empty mesh keeps zero bounds.
    m_min = m_max = m_data.positions[0];
    for (const auto& p : m_data.positions) {
      m_min = glm::min(m_min, p);
      m_max = glm::max(m_max, p);
    }
  }
}

Result<MeshPtr> Mesh::Primitive(std::string_view name) {
  // Aliases are folded before the key is made, so "Cube" and "Box" share one mesh.
  if (name == "Cube") name = "Box";
  if (name == "Ramp") name = "Wedge";
  std::string key = fmt::format("primitive:{}", name);
  if (MeshPtr m = Cached(key)) return m;
  auto data = MeshPrimitives::ByName(name);
  if (!data) return MakeError(data.error());
  auto mesh = std::make_shared<Mesh>(std::move(data).value(), std::string(name));
  Cache()[key] = mesh;
  return mesh;
}

// Walks the whole cache, primitives included, and drops expired entries on the way. A mesh of 4
// vertices and 6 indices counts 48 + 48 + 32 + 24 = 152 bytes.
int64_t Mesh::LoadedBytes() {
  int64_t bytes = 0;
  std::erase_if(Cache(), [&](const auto& entry) {
    MeshPtr m = entry.second.lock();
    if (!m) return true;
    const MeshData& d = m->data();
    bytes += static_cast<int64_t>(d.positions.size() * sizeof(glm::vec3) + d.normals.size() * sizeof(glm::vec3) +
                                  d.uvs.size() * sizeof(glm::vec2) + d.indices.size() * sizeof(uint32_t));
    return false;
  });
  return bytes;
}

Result<MeshPtr> Mesh::Load(AssetStore& assets, std::string_view assetPath) {
  auto file = assets.Resolve(assetPath, ".gltf");
  if (!file) return MakeError(file.error());
  if (MeshPtr m = Cached(file.value())) return m;
  auto data = LoadGltfMesh(file.value());
  if (!data) return MakeError(data.error());
  auto mesh = std::make_shared<Mesh>(std::move(data).value(), std::string(assetPath));
  Cache()[file.value()] = mesh;
  return mesh;
}

Result<MeshPtr> Mesh::FromReference(AssetStore& assets, std::string_view reference) {
  // "Box" is a primitive, while "Models/bike" or "bike.glb" goes to Load; a bare name never
  // reaches the asset folder.
  if (reference.find('.') == std::string_view::npos && reference.find('/') == std::string_view::npos) return Primitive(reference);
  return Load(assets, reference);
}

}  // namespace fw
