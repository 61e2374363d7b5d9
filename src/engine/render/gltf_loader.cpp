/*
 * Turns a glTF file into one flat triangle mesh. LoadGltfMesh parses the file, walks the node tree
 * while multiplying transforms down it, and hands each primitive to AppendPrimitive, which reads
 * its data through ReadElement and ReadIndex and adds it to the shared MeshData. Node transforms
 * are baked into the vertices, so the hierarchy is gone from the result. The first error stops
 * further appending and is returned with the file's path instead of a partial mesh.
 */
#include "engine/render/gltf_loader.h"

#include <cstring>
#include <functional>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

// The one translation unit that holds tinygltf's code. Debian's libstb supplies the stb
// implementations, so only the headers are pulled in here.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include "engine/render/mesh_primitives.h"

namespace fw {
namespace {

// Reads accessor element i as up to 4 floats (normalised integers are scaled to 0..1).
bool ReadElement(const tinygltf::Model& model, const tinygltf::Accessor& acc, size_t i, float* out, int want) {
  // An accessor that names no buffer view has -1 here and counts as unreadable.
  if (acc.bufferView < 0 || static_cast<size_t>(acc.bufferView) >= model.bufferViews.size()) return false;
  const auto& view = model.bufferViews[static_cast<size_t>(acc.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) return false;
  const auto& buffer = model.buffers[static_cast<size_t>(view.buffer)];
  int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
  int compSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(acc.componentType));
  if (comps <= 0 || compSize <= 0) return false;
  int stride = acc.ByteStride(view);
  if (stride <= 0) return false;
  // The stride covers interleaved data: with normals at byte 12 of 24-byte vertices, element 2
  // starts at 12 + 2 * 24 = 60 within the view.
  size_t offset = view.byteOffset + acc.byteOffset + i * static_cast<size_t>(stride);
  // Checks the whole element, not just the wanted components, before any byte is read.
  if (offset + static_cast<size_t>(comps * compSize) > buffer.data.size()) return false;
  const unsigned char* p = buffer.data.data() + offset;
  for (int c = 0; c < want; ++c) {
    // Missing components become 0, so callers can use all the floats they asked for.
    if (c >= comps) {
      out[c] = 0;
      continue;
    }
    const unsigned char* q = p + c * compSize;
    switch (acc.componentType) {
      // Copied with memcpy because the bytes need not be aligned for a float.
      case TINYGLTF_COMPONENT_TYPE_FLOAT: { float f; std::memcpy(&f, q, 4); out[c] = f; break; }
      // A normalised byte of 51 gives 0.2; the same byte unnormalised gives 51.
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[c] = acc.normalized ? *q / 255.0f : *q; break;
      case TINYGLTF_COMPONENT_TYPE_BYTE: out[c] = static_cast<float>(*reinterpret_cast<const int8_t*>(q)); break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { uint16_t v; std::memcpy(&v, q, 2); out[c] = acc.normalized ? v / 65535.0f : v; break; }
      case TINYGLTF_COMPONENT_TYPE_SHORT: { int16_t v; std::memcpy(&v, q, 2); out[c] = v; break; }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { uint32_t v; std::memcpy(&v, q, 4); out[c] = static_cast<float>(v); break; }
      default: return false;
    }
  }
  return true;
}

bool ReadIndex(const tinygltf::Model& model, const tinygltf::Accessor& acc, size_t i, uint32_t& out) {
  float f[1];
  // 32-bit indices skip the float path, since a float holds whole numbers exactly only up to 2^24:
  // 16777217 would come back as 16777216.
  if (acc.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
    const auto& view = model.bufferViews[static_cast<size_t>(acc.bufferView)];
    const auto& buffer = model.buffers[static_cast<size_t>(view.buffer)];
    size_t offset = view.byteOffset + acc.byteOffset + i * 4;
    if (offset + 4 > buffer.data.size()) return false;
    std::memcpy(&out, buffer.data.data() + offset, 4);
    return true;
  }
  // The smaller index types top out at 65535, which a float holds exactly.
  if (!ReadElement(model, acc, i, f, 1)) return false;
  out = static_cast<uint32_t>(f[0]);
  return true;
}

// A full matrix takes precedence over separate translation, rotation and scale. Both glTF and glm
// store matrices by column, so the 16 values copy straight across.
glm::mat4 NodeMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    glm::mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<size_t>(i)]);
    return m;
  }
  glm::mat4 m(1);
  if (node.translation.size() == 3)
    m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
  // glTF stores a quaternion as x, y, z, w, while glm's constructor takes w first.
  if (node.rotation.size() == 4)
    m *= glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                  static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
  // Multiplied in last, so it acts on the vertex first: scale, then rotation, then translation.
  if (node.scale.size() == 3) m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
  return m;
}

// Vertices are added before the indices are checked, so on failure the output holds part of the
// primitive and the caller must drop it.
Status AppendPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& prim, const glm::mat4& xf, MeshData& out) {
  // A mode of -1 means the file gave none, for which glTF's default is triangles. Other modes,
  // strips and fans included, return success and add nothing, so the rest of the file still loads.
  if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) return {};  // lines and points are not drawn
  auto pos = prim.attributes.find("POSITION");
  if (pos == prim.attributes.end()) return MakeError("a primitive has no POSITION");
  auto accessor = [&](int index) -> const tinygltf::Accessor* {
    return index >= 0 && static_cast<size_t>(index) < model.accessors.size() ? &model.accessors[static_cast<size_t>(index)] : nullptr;
  };
  const tinygltf::Accessor* pa = accessor(pos->second);
  if (!pa) return MakeError("a POSITION accessor is out of range");
  auto nit = prim.attributes.find("NORMAL");
  auto uit = prim.attributes.find("TEXCOORD_0");
  const tinygltf::Accessor* na = nit == prim.attributes.end() ? nullptr : accessor(nit->second);
  const tinygltf::Accessor* ua = uit == prim.attributes.end() ? nullptr : accessor(uit->second);
  // Under uneven scale, normals need the inverse transpose to stay perpendicular: scaling x by 2
  // turns the direction (1, 1, 0) into (0.5, 1, 0) before it is normalised.
  glm::mat3 nxf = glm::transpose(glm::inverse(glm::mat3(xf)));
  // Indices in the file count from the primitive's own first vertex, so each is shifted by what
  // earlier primitives have already added.
  uint32_t base = static_cast<uint32_t>(out.positions.size());
  // A normal list of a different length cannot be paired with the positions; it is ignored and
  // normals are computed below.
  bool haveNormals = na && na->count == pa->count;
  for (size_t i = 0; i < pa->count; ++i) {
    float v[4];
    if (!ReadElement(model, *pa, i, v, 3)) return MakeError("POSITION data runs past its buffer");
    glm::vec3 p = glm::vec3(xf * glm::vec4(v[0], v[1], v[2], 1));
    // glTF is right-handed with +Z forward and +X to the left: mirror X into our left-handed world.
    out.positions.emplace_back(-p.x, p.y, p.z);
    // This placeholder keeps the normals array as long as the positions; it is overwritten below
    // when the primitive has no usable normals.
    glm::vec3 n(0, 1, 0);
    if (haveNormals && ReadElement(model, *na, i, v, 3)) n = glm::normalize(nxf * glm::vec3(v[0], v[1], v[2]));
    out.normals.emplace_back(-n.x, n.y, n.z);
    glm::vec2 uv(0);
    // V is flipped because glTF puts its origin at the top of the image: 0.25 becomes 0.75.
    // Without matching UVs the vertex gets (0, 0).
    if (ua && ua->count == pa->count && ReadElement(model, *ua, i, v, 2)) uv = glm::vec2(v[0], 1.0f - v[1]);
    out.uvs.push_back(uv);
  }
  std::vector<uint32_t> idx;
  if (const tinygltf::Accessor* ia = accessor(prim.indices)) {
    for (size_t i = 0; i < ia->count; ++i) {
      uint32_t k;
      // Tested before the base is added; a later test could let a bad index land on another
      // primitive's vertex.
      if (!ReadIndex(model, *ia, i, k) || k >= pa->count) return MakeError("an index is out of range");
      idx.push_back(k);
    }
  } else {
    // Without an index list, every three vertices in a row form a triangle.
    for (uint32_t i = 0; i < pa->count; ++i) idx.push_back(i);
  }
  // The mirror keeps what a viewer sees (its right-hand side flipped with the axis), so a
  // front face still looks counter-clockwise: reverse each triangle to our clockwise rule.
  for (size_t i = 0; i + 2 < idx.size(); i += 3)
    out.indices.insert(out.indices.end(), {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
  // Works on a copy of just this primitive, with indices from zero, so normals of earlier
  // primitives stay untouched. The copy has the mirrored positions and reversed winding, so the
  // computed normals fit the final mesh and need no mirroring of their own.
  if (!haveNormals) {
    MeshData tmp;
    tmp.positions.assign(out.positions.begin() + base, out.positions.end());
    for (size_t i = 0; i + 2 < idx.size(); i += 3) tmp.indices.insert(tmp.indices.end(), {idx[i], idx[i + 2], idx[i + 1]});
    MeshPrimitives::ComputeNormals(tmp);
    std::copy(tmp.normals.begin(), tmp.normals.end(), out.normals.begin() + base);
  }
  return {};
}

}  // namespace

Result<MeshData> LoadGltfMesh(const std::string& filePath) {
  tinygltf::TinyGLTF loader;
  // Images are the material's business: do not decode them here.
  loader.SetImageLoader(
      [](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) { return true; },
      nullptr);
  tinygltf::Model model;
  std::string err, warn;
  // The length test keeps the subtraction from wrapping on very short paths.
  bool binary = filePath.size() > 4 && filePath.compare(filePath.size() - 4, 4, ".glb") == 0;
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, filePath) : loader.LoadASCIIFromFile(&model, &err, &warn, filePath);
  if (!ok) return MakeError(fmt::format("{}: not a readable glTF file: {}", filePath, err.empty() ? warn : err));

  MeshData out;
  Status status;
  // A std::function, because the lambda has to call itself for the children.
  std::function<void(int, const glm::mat4&, int)> visit = [&](int nodeIndex, const glm::mat4& parent, int depth) {
    // The depth limit ends the walk if nodes form a cycle; anything nested deeper than 64 is left
    // out without an error. A bad node index is skipped the same way.
    if (!status || depth > 64 || nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= model.nodes.size()) return;
    const tinygltf::Node& node = model.nodes[static_cast<size_t>(nodeIndex)];
    // The parent stands on the left, so a vertex passes through its own node's transform first. A
    // mesh used by several nodes is added once for each.
    glm::mat4 xf = parent * NodeMatrix(node);
    if (node.mesh >= 0 && static_cast<size_t>(node.mesh) < model.meshes.size())
      for (const auto& prim : model.meshes[static_cast<size_t>(node.mesh)].primitives) {
        status = AppendPrimitive(model, prim, xf, out);
        if (!status) return;
      }
    for (int child : node.children) visit(child, xf, depth + 1);
  };
  if (!model.scenes.empty()) {
    size_t scene = model.defaultScene >= 0 ? static_cast<size_t>(model.defaultScene) : 0;
    // A default scene index past the end falls back to the first scene.
    if (scene >= model.scenes.size()) scene = 0;
    for (int n : model.scenes[scene].nodes) visit(n, glm::mat4(1), 0);
  } else {
    // With no scene there is no tree to start from, so each mesh is added once, untransformed.
    for (const auto& mesh : model.meshes)
      for (const auto& prim : mesh.primitives)
        if (status) status = AppendPrimitive(model, prim, glm::mat4(1), out);
  }
  if (!status) return MakeError(fmt::format("{}: {}", filePath, status.error()));
  // Catches files that parse well but hold only lines or points, or no meshes.
  if (out.indices.empty()) return MakeError(fmt::format("{}: no triangles in the file", filePath));
  return out;
}

}  // namespace fw
