/*
 * Merges static renderers into world-space meshes, a limited amount per call. Update hashes the
 * state of the batchable renderers; a changed hash makes StartRebuild drop the old batches and
 * sort the renderers into groups, which BuildGroup then merges one by one over this and later
 * calls. The m_inStaticBatch flag on each renderer ties the steps together: it is cleared when a
 * rebuild starts and set once the renderer's geometry is in a batch.
 */
#include "engine/render/static_batcher.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"

namespace fw {
namespace {

constexpr float kCell = 64.0f;
constexpr float kSmallProp = 1.0f;  // bounding radius

bool Batchable(const MeshRenderer& r, const Engine& engine) {
  return r.isStatic && &r.engine() == &engine && r.isActiveAndEnabled() && r.sharedMesh() &&
         !r.EffectiveMaterial().transparent;
}

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

// Changes whenever anything the batches were built from may have changed.
uint64_t Signature(const MeshRenderer& r) {
  uint64_t h = Mix(1469598103934665603ull, r.serial());
  // Walks up to the root, so a new version on a parent changes the hash of a child whose own
  // transform stayed the same.
  for (const Transform* t = &r.transform(); t; t = t->parent()) h = Mix(h, t->version());
  h = Mix(h, r.sharedMesh()->version());
  // The address is mixed in besides the version, since two different materials may carry the same
  // version number.
  h = Mix(h, reinterpret_cast<uintptr_t>(&r.EffectiveMaterial()));
  h = Mix(h, r.EffectiveMaterial().version());
  return Mix(h, (r.castShadows ? 1u : 0u) | (r.receiveShadows ? 2u : 0u));
}

}  // namespace

void StaticBatcher::Update(const Engine& engine) {
  uint64_t sig = 1469598103934665603ull;
  for (MeshRenderer* r : RenderRegistry<MeshRenderer>::Items(engine)) {
    if (!r->isStatic) continue;
    r->ResolvedMesh();
    if (Batchable(*r, engine)) sig = Mix(sig, Signature(*r));
    else r->m_inStaticBatch = false;
  }
  // The first call builds whatever the hash is; after that only a changed hash does, even in the
  // middle of a rebuild.
  if (sig != m_signature || m_rebuilds == 0) {
    m_signature = sig;
    StartRebuild(engine);
  }
  if (m_nextGroup >= m_groups.size()) return;
  ++m_buildFrames;
  size_t vertices = 0;
  // The limit is tested before each group, and a group is merged whole: after one of 30000
  // vertices, another of 25000 still runs, and the loop stops at 55000.
  while (m_nextGroup < m_groups.size() && vertices < kVerticesPerUpdate) {
    const auto& members = m_groups[m_nextGroup++];
    for (const auto& ref : members)
      if (const MeshRenderer* r = ref.Get()) vertices += r->sharedMesh()->data().positions.size();
    BuildGroup(members);
  }
  if (m_nextGroup < m_groups.size()) return;
  Log::Debug("renderer: {} static objects merged into {} batches over {} frames", m_members, m_batches.size(), m_buildFrames);
  m_groups.clear();
  m_nextGroup = 0;
}

void StaticBatcher::StartRebuild(const Engine& engine) {
  ++m_rebuilds;
  m_batches.clear();
  m_groups.clear();
  m_nextGroup = 0;
  m_members = 0;
  m_buildFrames = 0;
  // One batch per material, shadow flags and ground cell; members in a stable order.
  using Key = std::tuple<const Material*, bool, bool, int, int, bool>;
  std::map<Key, std::vector<MeshRenderer*>> groups;
  for (MeshRenderer* r : RenderRegistry<MeshRenderer>::Items(engine)) {
    r->m_inStaticBatch = false;
    if (!Batchable(*r, engine)) continue;
    ++m_members;
    glm::vec3 p = r->transform().position();
    // floor keeps cells even across zero: x = 130 gives 2 and x = -10 gives -1, where a plain cast
    // would put -10 and 10 both in cell 0.
    Key key{&r->EffectiveMaterial(), r->castShadows, r->receiveShadows, static_cast<int>(std::floor(p.x / kCell)),
            static_cast<int>(std::floor(p.z / kCell)), r->WorldBoundingSphere().w < kSmallProp};
    groups[key].push_back(r);
  }
  m_groups.reserve(groups.size());
  for (auto& [key, members] : groups) {
    std::sort(members.begin(), members.end(), [](const MeshRenderer* a, const MeshRenderer* b) { return a->serial() < b->serial(); });
    m_groups.emplace_back(members.begin(), members.end());
  }
}

void StaticBatcher::BuildGroup(const std::vector<Ref<MeshRenderer>>& refs) {
  MeshData merged;
  size_t vertices = 0, indices = 0;
  for (const auto& ref : refs)
    if (const MeshRenderer* r = ref.Get()) {
      vertices += r->sharedMesh()->data().positions.size();
      indices += r->sharedMesh()->data().indices.size();
    }
  merged.positions.reserve(vertices);
  merged.normals.reserve(vertices);
  merged.uvs.reserve(vertices);
  merged.indices.reserve(indices);
  float largest = 0;
  MeshRenderer* first = nullptr;
  int count = 0;
  for (const auto& ref : refs) {
    MeshRenderer* r = ref.Get();
    if (!r) continue;
    if (!first) first = r;
    ++count;
    glm::mat4 m = r->transform().localToWorldMatrix();
    largest = std::max(largest, r->WorldBoundingSphere(m).w);
    const MeshData& d = r->sharedMesh()->data();
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale, which
    // the plain matrix would tilt.
    glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
    bool mirrored = glm::determinant(glm::mat3(m)) < 0;
    // Indices are relative to each source mesh, so they are shifted by the vertices already
    // merged: after 24 vertices, index 5 becomes 29.
    auto base = static_cast<uint32_t>(merged.positions.size());
    for (size_t i = 0; i < d.positions.size(); ++i) {
      merged.positions.push_back(glm::vec3(m * glm::vec4(d.positions[i], 1)));
      merged.normals.push_back(glm::normalize(n * (i < d.normals.size() ? d.normals[i] : glm::vec3(0, 1, 0))));
      merged.uvs.push_back(i < d.uvs.size() ? d.uvs[i] : glm::vec2(0));
    }
    for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
      // A mirrored object turns its triangles over: keep them facing out.
      merged.indices.push_back(base + d.indices[i]);
      merged.indices.push_back(base + d.indices[mirrored ? i + 2 : i + 1]);
      merged.indices.push_back(base + d.indices[mirrored ? i + 1 : i + 2]);
    }
    r->m_inStaticBatch = true;
  }
  if (!first) return;
  Batch b;
  // Any member can stand for the batch here, because the grouping key made them share material and
  // shadow flags.
  b.material = first;
  b.members = count;
  b.largestMember = largest;
  b.mesh = std::make_shared<Mesh>(std::move(merged), "static batch");
  b.sphere = glm::vec4(b.mesh->boundsCenter(), b.mesh->boundsRadius());
  m_batches.push_back(std::move(b));
}

}  // namespace fw
