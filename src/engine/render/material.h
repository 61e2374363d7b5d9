#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/result.h"
#include "engine/core/type_info.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace fw {

class AssetStore;

/// Surface settings shared by every renderer that uses the material: a shader chosen by name,
/// a colour, an optional texture with tiling and offset, and named extra colours and numbers
/// (the gradient sky's "topColor", "horizonColor", "bottomColor", "exponent"; "smoothness").
/// Materials from asset files are shared: changing one (SetShader) changes every user.
///
/// Asset format ("Materials/Road" -> assets/Materials/Road.json): {"shader": "Standard",
/// "color": [r, g, b, a], "texture": "Textures/asphalt.png", "tiling": [x, y], "offset": [x, y],
/// "transparent": false, "colors": {"name": [r, g, b, a]}, "floats": {"name": 1.0}}.
class Material {
 public:
  explicit Material(std::string name = "Material", const Shader* shader = &Shader::Standard());

  std::string name;
  glm::vec4 color{1, 1, 1, 1};
  TexturePtr texture;
  glm::vec2 tiling{1, 1};
  glm::vec2 offset{0, 0};
  /// Alpha blended and drawn after the opaque objects.
  bool transparent = false;

  const Shader& shader() const { return *m_shader; }
  /// Null is refused (FW_ASSERT): look shaders up with Shader::Find and check.
  void SetShader(const Shader* shader);
  /// Switches to the built-in shader of that name (Shader::Find), at run time too: the next
  /// frame draws every user of the material with its program. An unknown name changes
  /// nothing and is returned as an error naming it, for the caller to log.
  Status SetShaderByName(std::string_view shaderName);

  void SetColor(std::string_view key, const glm::vec4& value) { m_colors[std::string(key)] = value; }
  glm::vec4 GetColor(std::string_view key, const glm::vec4& fallback = glm::vec4(0)) const;
  void SetFloat(std::string_view key, float value) { m_floats[std::string(key)] = value; }
  float GetFloat(std::string_view key, float fallback = 0) const;
  /// Grows on every change, so that batches and caches can notice.
  uint64_t version() const { return m_version; }
  void Touch() { ++m_version; }

  /// Builds a material from its JSON description; `where` names the source in errors.
  static Result<std::shared_ptr<Material>> FromJson(const nlohmann::json& j, AssetStore& assets, const std::string& where);
  /// Loads a material asset, shared while in use.
  static Result<std::shared_ptr<Material>> Load(AssetStore& assets, std::string_view assetPath);

 private:
  const Shader* m_shader;
  std::map<std::string, glm::vec4, std::less<>> m_colors;
  std::map<std::string, float, std::less<>> m_floats;
  uint64_t m_version = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

/// A material field in a scene: an asset path ("Materials/Road") or an inline description.
template <>
struct FieldTraits<MaterialPtr> {
  static Status Read(const Json& j, MaterialPtr& out, const FieldContext& ctx);
};

}  // namespace fw
