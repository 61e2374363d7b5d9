/*
 * Turns JSON descriptions into materials and shares those that come from asset files. A scene
 * field enters through FieldTraits::Read, which sends a path to Load and an inline description to
 * FromJson. Load resolves the path, looks in a cache of weak pointers and only then reads the file
 * and calls FromJson. Errors travel back as results whose text is prefixed with the place they
 * came from.
 */
#include "engine/render/material.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fw {

// A null shader falls back to the standard one, so m_shader is never null and shader() can
// dereference it unchecked.
Material::Material(std::string n, const Shader* s) : name(std::move(n)), m_shader(s ? s : &Shader::Standard()) {}

void Material::SetShader(const Shader* shader) {
  FW_ASSERT(shader != nullptr, "Material::SetShader needs a shader (Shader::Find returns null for unknown names)");
  // Where the assertion lets the program go on, the material keeps its old shader and version.
  if (!shader) return;
  m_shader = shader;
  Touch();
}

Status Material::SetShaderByName(std::string_view shaderName) {
  const Shader* shader = Shader::Find(shaderName);
  if (!shader) {
    std::string known;
    for (const Shader* s : Shader::All()) known += (known.empty() ? "" : ", ") + s->name();
    return MakeError(fmt::format("material {}: no shader named \"{}\" (there are {})", name, shaderName, known));
  }
  SetShader(shader);
  return {};
}

// The map's transparent comparison finds the key without building a std::string, and a missing key
// is not inserted.
glm::vec4 Material::GetColor(std::string_view key, const glm::vec4& fallback) const {
  auto it = m_colors.find(key);
  return it == m_colors.end() ? fallback : it->second;
}

float Material::GetFloat(std::string_view key, float fallback) const {
  auto it = m_floats.find(key);
  return it == m_floats.end() ? fallback : it->second;
}

namespace {
// Writes straight into out, so an error in a later entry leaves the earlier ones changed; FromJson
// drops the whole material in that case.
Status ReadColor(const nlohmann::json& j, glm::vec4& out, const std::string& where) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return MakeError(where + "expected a colour [r, g, b] or [r, g, b, a]");
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return MakeError(where + "expected a colour [r, g, b] or [r, g, b, a]");
    out[static_cast<int>(i)] = j[i].get<float>();
  }
  // [1, 0.5, 0] becomes (1, 0.5, 0, 1): three numbers mean opaque, whatever alpha out held before.
  if (j.size() == 3) out.a = 1;
  return {};
}
Status ReadVec2(const nlohmann::json& j, glm::vec2& out, const std::string& where) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return MakeError(where + "expected [x, y]");
  out = {j[0].get<float>(), j[1].get<float>()};
  return {};
}
}  // namespace

// The name is read first because the constructor takes it; the loop then handles each key, and the
// first error abandons the material.
Result<MaterialPtr> Material::FromJson(const nlohmann::json& j, AssetStore& assets, const std::string& where) {
  if (!j.is_object()) return MakeError(where + "a material must be a JSON object");
  if (j.contains("name") && !j["name"].is_string()) return MakeError(where + "name: expected a text");
  auto m = std::make_shared<Material>(j.contains("name") ? j["name"].get<std::string>() : std::string("Material"));
  for (auto& [key, v] : j.items()) {
    // Nested places build on this prefix: with where "a.json: " and key "color" an error starts
    // "a.json: color: ".
    std::string at = fmt::format("{}{}: ", where, key);
    Status s;
    if (key == "name" || key == "comment") {
    } else if (key == "shader") {
      const Shader* shader = v.is_string() ? Shader::Find(v.get<std::string>()) : nullptr;
      if (!shader) return MakeError(at + fmt::format("unknown shader {}", v.dump()));
      // Set directly, without Touch: nobody else holds the new material yet, so there is no cached
      // version to outdate.
      m->m_shader = shader;
    } else if (key == "color") {
      s = ReadColor(v, m->color, at);
    } else if (key == "texture") {
      if (!v.is_string()) return MakeError(at + "expected a texture asset path");
      auto t = Texture::Load(assets, v.get<std::string>());
      // A missing picture is content trouble, not a reason to lose the object: draw it plain.
      if (!t) Log::Warning("{}{} (drawn without a texture)", at, t.error());
      else m->texture = t.value();
    } else if (key == "tiling") {
      s = ReadVec2(v, m->tiling, at);
    } else if (key == "offset") {
      s = ReadVec2(v, m->offset, at);
    } else if (key == "transparent") {
      if (!v.is_boolean()) return MakeError(at + "expected true or false");
      m->transparent = v.get<bool>();
    } else if (key == "colors") {
      if (!v.is_object()) return MakeError(at + "expected an object of colours");
      for (auto& [ck, cv] : v.items()) {
        glm::vec4 c(1);
        s = ReadColor(cv, c, fmt::format("{}{}: ", at, ck));
        // Leaves only the inner loop; the check of s after the key chain returns the error.
        if (!s) break;
        m->SetColor(ck, c);
      }
    } else if (key == "floats") {
      if (!v.is_object()) return MakeError(at + "expected an object of numbers");
      for (auto& [fk, fv] : v.items()) {
        if (!fv.is_number()) return MakeError(fmt::format("{}{}: expected a number", at, fk));
        m->SetFloat(fk, fv.get<float>());
      }
    } else {
      return MakeError(where + fmt::format("unknown material key \"{}\"", key));
    }
    if (!s) return MakeError(s.error());
  }
  return m;
}

// The cache is static and has no lock, so calls must not overlap on different threads. Entries
// don't keep a material alive: once its last user lets go, the next Load reads the file again.
Result<MaterialPtr> Material::Load(AssetStore& assets, std::string_view assetPath) {
  static std::map<std::string, std::weak_ptr<Material>, std::less<>> cache;
  auto file = assets.Resolve(assetPath, ".json");
  if (!file) return MakeError(file.error());
  if (auto it = cache.find(file.value()); it != cache.end())
    if (MaterialPtr m = it->second.lock()) return m;
  auto doc = AssetStore::ReadJsonFile(file.value());
  if (!doc) return MakeError(doc.error());
  auto m = FromJson(doc.value(), assets, file.value() + ": ");
  if (!m) return m;
  // "Materials/Road" gives "Road". Without a slash rfind returns npos, and npos + 1 wraps to 0, so
  // the whole path becomes the name.
  if (!doc.value().contains("name")) m.value()->name = std::string(assetPath.substr(assetPath.rfind('/') + 1));
  // Stored only after success, so a file that failed is tried again on the next call; this also
  // replaces an expired entry.
  cache[file.value()] = m.value();
  return m;
}

Status FieldTraits<MaterialPtr>::Read(const Json& j, MaterialPtr& out, const FieldContext& ctx) {
  Engine* engine = Engine::Current();
  FW_ASSERT(engine != nullptr, "materials are read while an engine is current");
  if (j.is_null()) {
    out.reset();
    return {};
  }
  if (j.is_string()) {
    auto m = Material::Load(engine->assets(), j.get<std::string>());
    if (!m) return MakeError(ctx.Where() + m.error());
    out = m.value();
    return {};
  }
  // An inline material belongs to this field alone and bypasses the cache. FromJson already puts
  // ctx.Where() in its errors, so it is not added again below.
  auto m = Material::FromJson(j, engine->assets(), ctx.Where());
  if (!m) return MakeError(m.error());
  out = m.value();
  return {};
}

}  // namespace fw
