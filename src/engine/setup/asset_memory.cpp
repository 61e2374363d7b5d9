/*
 * Measures what the asset caches hold and frees what is unused. UnloadUnusedAssets relies on
 * MeasureAssetMemory before and after its work to find the texture and mesh shares.
 */
#include "engine/setup/asset_memory.h"

#include <fmt/format.h>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace fw {
namespace {

// Counts 1024 * 1024 bytes to the megabyte: 5242880 bytes give 5.0.
double MB(int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

std::string AssetMemory::Describe() const {
  return fmt::format("{:.1f} MB (documents {:.1f}, textures {:.1f}, meshes {:.1f}, clips {:.1f})", MB(total()),
                     MB(documents), MB(textures), MB(meshes), MB(clips));
}

AssetMemory MeasureAssetMemory(Engine& engine) {
  AssetMemory m;
  m.documents = engine.assets().cachedJsonBytes();
  m.textures = Texture::LoadedBytes();
  m.meshes = Mesh::LoadedBytes();
  // An engine without an audio system reports 0 for clips.
  if (auto* audio = engine.GetSystem<AudioSystem>()) m.clips = audio->clips().bytes();
  return m;
}

AssetMemory UnloadUnusedAssets(Engine& engine) {
  AssetMemory freed;
  AssetMemory before = MeasureAssetMemory(engine);
  // Read before ClearCache, which drops the documents being counted.
  freed.documents = engine.assets().cachedJsonBytes();
  engine.assets().ClearCache();
  if (auto* audio = engine.GetSystem<AudioSystem>()) freed.clips = audio->clips().ReleaseUnused();
  AssetMemory after = MeasureAssetMemory(engine);
  // Textures and meshes go with their last user; only forgetting their entries is left here.
  freed.textures = before.textures - after.textures;
  // A difference of two measurements: 2.0 MB before and 1.5 after count as 0.5 freed.
  freed.meshes = before.meshes - after.meshes;
  return freed;
}

}  // namespace fw
