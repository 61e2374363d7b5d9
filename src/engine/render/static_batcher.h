#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace fw {

class Engine;
class MeshRenderer;

/// Scenery marked static (MeshRenderer::isStatic) merged into a few large meshes: one per
/// material, shadow flags, 64-unit ground cell and size class (props under 1 unit of radius
/// apart from the rest, so that a batch of small props can still be culled for its members'
/// size), in world space, so that hundreds of props cost a handful of draws and the culling of
/// each cell stays worthwhile. The batches are
/// rebuilt when the set of static renderers or anything about them changes (a prop moved,
/// enabled, disabled, destroyed, given another mesh or material); static objects are meant
/// to stay put, so that happens at level load. Transparent materials are never merged.
/// Main thread only; owned by the Renderer.
class StaticBatcher {
 public:
  struct Batch {
    MeshPtr mesh;
    const MeshRenderer* material = nullptr;  ///< one of its renderers: material and shadow flags
    glm::vec4 sphere{0};                     ///< world bounds
    float largestMember = 0;                 ///< bounding radius of its largest member
    int members = 0;
  };

  /// Brings the batches up to date with the engine's static renderers (cheap when nothing
  /// changed: one pass over them).
  void Update(const Engine& engine);
  const std::vector<Batch>& batches() const { return m_batches; }
  uint64_t rebuilds() const { return m_rebuilds; }

 private:
  void Rebuild(const Engine& engine);
  std::vector<Batch> m_batches;
  std::vector<MeshRenderer*> m_members;  // scratch, reused
  uint64_t m_signature = 0;
  uint64_t m_rebuilds = 0;
};

}  // namespace fw
