#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fw {

/// How a shader shades; the GL renderer has one program per kind.
enum class ShadingModel {
  Standard,   ///< lit: diffuse, specular highlight, filtered shadows, fog
  SimpleLit,  ///< lit: diffuse only, one shadow tap, fog — the cheap path for weak devices
  Unlit,      ///< colour times texture, fog
  Sky,        ///< vertical gradient behind everything
  Particles,  ///< camera-facing quads, alpha blended
};

/// A named shading program. Materials point at one; code finds them by name the way content
/// names them ("Standard", "SimpleLit", "Unlit", "Skybox/Gradient", "Particles").
class Shader {
 public:
  Shader(std::string name, ShadingModel model) : m_name(std::move(name)), m_model(model) {}
  const std::string& name() const { return m_name; }
  ShadingModel model() const { return m_model; }

  /// The built-in shader of that name, or null when there is none (callers log and keep
  /// what they had). Also accepts "Lit" and "Simple Lit" as content aliases.
  static const Shader* Find(std::string_view name);
  static const Shader& Standard();
  static std::vector<const Shader*> All();

 private:
  std::string m_name;
  ShadingModel m_model;
};

}  // namespace fw
