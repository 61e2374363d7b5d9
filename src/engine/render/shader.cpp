/*
 * Keeps the one table of built-in shaders and looks them up by name; the table lives until exit,
 * so returned pointers stay valid.
 */
#include "engine/render/shader.h"

#include <array>

namespace fw {
namespace {
const std::array<Shader, 5>& Builtins() {
  static const std::array<Shader, 5> shaders = {
      Shader("Standard", ShadingModel::Standard), Shader("SimpleLit", ShadingModel::SimpleLit),
      Shader("Unlit", ShadingModel::Unlit),       Shader("Skybox/Gradient", ShadingModel::Sky),
      Shader("Particles", ShadingModel::Particles)};
  return shaders;
}
}  // namespace

const Shader* Shader::Find(std::string_view name) {
  // Aliases are replaced before the search, so "Lit" yields the same pointer as "Standard".
  // Matching is case-sensitive.
  if (name == "Lit") name = "Standard";
  if (name == "Simple Lit") name = "SimpleLit";
  for (const Shader& s : Builtins())
    if (s.name() == name) return &s;
  return nullptr;
}

// Relies on "Standard" staying first in the table.
const Shader& Shader::Standard() { return Builtins()[0]; }

std::vector<const Shader*> Shader::All() {
  std::vector<const Shader*> out;
  for (const Shader& s : Builtins()) out.push_back(&s);
  return out;
}

}  // namespace fw
