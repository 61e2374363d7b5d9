#pragma once
#include <cstdint>
#include <string>

namespace fw {

class Engine;

/// What the engine's asset caches hold in main memory, in bytes: the engine's managed memory.
/// Parsed scene and prefab documents (counted by the size of their files), decoded images of
/// the textures in use, mesh data of the glTF meshes in use, and sound clips (samples, and the
/// file copies the process keeps to share decoded clips). GPU copies are not counted.
struct AssetMemory {
  int64_t documents = 0;
  int64_t textures = 0;
  int64_t meshes = 0;
  int64_t clips = 0;

  int64_t total() const { return documents + textures + meshes + clips; }
  /// "12.3 MB (documents 1.2, textures 8.0, meshes 2.1, clips 1.0)".
  std::string Describe() const;
};

/// The managed memory of this engine's caches now. Main thread.
AssetMemory MeasureAssetMemory(Engine& engine);

/// Frees what no object uses: every parsed document (read again when next asked for), sound
/// clips no source holds, and the entries of textures and meshes already gone. Textures and
/// meshes in use stay. Returns the bytes freed by kind. Main thread.
AssetMemory UnloadUnusedAssets(Engine& engine);

}  // namespace fw
