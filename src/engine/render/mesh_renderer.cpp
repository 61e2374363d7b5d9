/*
 * Keeps a renderer's loaded mesh in step with its `mesh` reference and lists the component for
 * drawing while it is enabled. Resolve does the loading and remembers the string it last handled,
 * so repeated calls cost one comparison. SetMesh bypasses it by clearing both strings.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/assets/asset_store.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/render_registry.h"

namespace fw {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  t.Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::material)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("receiveShadows", &MeshRenderer::receiveShadows)
      .Field("isStatic", &MeshRenderer::isStatic);
}
FW_REGISTER_COMPONENT(MeshRenderer)

void MeshRenderer::Awake() { Resolve(); }

// Also on destruction: an object torn down without OnDisable must not stay listed.
MeshRenderer::~MeshRenderer() { RenderRegistry<MeshRenderer>::Remove(this); }

void MeshRenderer::OnEnable() {
  // Catches a reference that changed while the component was disabled.
  Resolve();
  RenderRegistry<MeshRenderer>::Add(this);
}

void MeshRenderer::OnDisable() { RenderRegistry<MeshRenderer>::Remove(this); }

void MeshRenderer::SetMesh(MeshPtr m) {
  m_mesh = std::move(m);
  mesh.clear();
  // Both strings must end up equal, or the next Resolve would act on the old reference again.
  m_resolvedFrom.clear();
}

void MeshRenderer::Resolve() {
  if (mesh == m_resolvedFrom) return;
  // Recorded before loading, so a reference that fails is logged once and not tried again until
  // the string changes.
  m_resolvedFrom = mesh;
  if (mesh.empty()) return;  // set from code
  auto r = Mesh::FromReference(engine().assets(), mesh);
  if (!r) {
    Log::Write(LogLevel::Error, gameObject()->name, fmt::format("MeshRenderer on \"{}\": {}", gameObject()->name, r.error()));
    m_mesh.reset();
    return;
  }
  m_mesh = r.value();
}

const Material& MeshRenderer::EffectiveMaterial() const {
  static const Material fallback("Default", &Shader::Standard());
  return material ? *material : fallback;
}

glm::vec4 MeshRenderer::WorldBoundingSphere() const { return WorldBoundingSphere(transform().localToWorldMatrix()); }

glm::vec4 MeshRenderer::WorldBoundingSphere(const glm::mat4& m) const {
  if (!m_mesh) return glm::vec4(m[3]);
  glm::vec3 c = glm::vec3(m * glm::vec4(m_mesh->boundsCenter(), 1));
  // The column lengths are the scale along each axis; taking the largest keeps the mesh inside
  // under uneven scaling. A unit box scaled by (1, 2, 3) has radius 0.866 * 3, about 2.6.
  float scale = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
  return glm::vec4(c, m_mesh->boundsRadius() * scale);
}

}  // namespace fw
