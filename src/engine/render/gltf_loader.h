#pragma once
#include <string>

#include "engine/core/result.h"
#include "engine/graphics/mesh_data.h"

namespace fw {

/// Reads the triangles of a glTF 2.0 file (text .gltf with its buffers, or binary .glb) into
/// one MeshData, converting from glTF's right-handed axes to the engine's left-handed ones.
Result<MeshData> LoadGltfMesh(const std::string& filePath);

}  // namespace fw
