#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "engine/graphics/mesh_data.h"

namespace fw {

class AssetStore;

/// Geometry the renderer can draw: MeshData plus its bounds. Shared between renderers through
/// shared_ptr; the GPU copy lives in the renderer and is made on first draw. Change the data
/// through SetData so that the copy is refreshed. Main thread only.
class Mesh {
 public:
  explicit Mesh(MeshData data, std::string name = {});

  const MeshData& data() const { return m_data; }
  void SetData(MeshData data);
  const std::string& name() const { return m_name; }
  /// Unique for the process; grows on every SetData so that caches notice.
  uint64_t version() const { return m_version; }
  size_t triangleCount() const { return m_data.indices.size() / 3; }
  const glm::vec3& boundsMin() const { return m_min; }
  const glm::vec3& boundsMax() const { return m_max; }
  glm::vec3 boundsCenter() const { return (m_min + m_max) * 0.5f; }
  float boundsRadius() const { return glm::length(m_max - m_min) * 0.5f; }

  /// A shared built-in shape ("Box", "Sphere", ...; see MeshPrimitives::ByName).
  static Result<std::shared_ptr<Mesh>> Primitive(std::string_view name);
  /// A glTF file (.gltf or .glb) under the assets folder, every primitive of every mesh of its
  /// default scene merged into one mesh in the file's node space. Cached while in use.
  static Result<std::shared_ptr<Mesh>> Load(AssetStore& assets, std::string_view assetPath);
  /// Main-memory bytes of the loaded glTF meshes still in use; forgets the ones no longer used.
  static int64_t LoadedBytes();
  /// Resolves a renderer's mesh reference: a primitive name, or an asset path with an extension.
  static Result<std::shared_ptr<Mesh>> FromReference(AssetStore& assets, std::string_view reference);

 private:
  void Validate();
  MeshData m_data;
  std::string m_name;
  uint64_t m_version = 0;
  glm::vec3 m_min{0}, m_max{0};
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace fw
