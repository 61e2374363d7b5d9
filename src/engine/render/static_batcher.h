#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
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
///
/// A rebuild is spread over frames: each Update merges cells until about kVerticesPerUpdate
/// vertices are done (a level's scenery in one go stalled its first frame for tens of
/// milliseconds). Until its cell is merged a prop is drawn on its own, so every frame shows the
/// whole scenery. Main thread only; owned by the Renderer.
class StaticBatcher {
 public:
  struct Batch {
    MeshPtr mesh;
    const MeshRenderer* material = nullptr;  ///< one of its renderers: material and shadow flags
    glm::vec4 sphere{0};                     ///< world bounds
    float largestMember = 0;                 ///< bounding radius of its largest member
    int members = 0;
  };

  /// Vertices merged per Update at most, unless one cell alone holds more.
  static constexpr size_t kVerticesPerUpdate = 40000;

  /// Brings the batches up to date with the engine's static renderers (cheap when nothing
  /// changed: one pass over them), merging the next cells of a rebuild in progress.
  void Update(const Engine& engine);
  const std::vector<Batch>& batches() const { return m_batches; }
  uint64_t rebuilds() const { return m_rebuilds; }
  /// Cells of the current rebuild not merged yet (their props draw on their own).
  size_t pendingCells() const { return m_groups.size() - m_nextGroup; }

 private:
  void StartRebuild(const Engine& engine);
  void BuildGroup(const std::vector<Ref<MeshRenderer>>& members);
  std::vector<Batch> m_batches;
  // The cells of a rebuild in progress, in a stable order. Held as handles because they wait
  // across frames; a prop destroyed meanwhile changes the signature, which restarts the build.
  std::vector<std::vector<Ref<MeshRenderer>>> m_groups;
  size_t m_nextGroup = 0;
  size_t m_members = 0;
  int m_buildFrames = 0;
  uint64_t m_signature = 0;
  uint64_t m_rebuilds = 0;
};

}  // namespace fw
