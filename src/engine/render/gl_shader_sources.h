#pragma once
#include <string>

namespace fw {

/// GLSL sources of the GL renderer's programs, written once in GLSL 330 core style; the
/// prefix chooses desktop ("#version 330 core") or ES ("#version 300 es" with precisions).
enum class GlProgramKind { Standard, SimpleLit, Unlit, ShadowDepth, Sky, Particles, Ui };

struct GlShaderSource {
  std::string vertex;
  std::string fragment;
};

GlShaderSource GetGlShaderSource(GlProgramKind kind, bool openGlEs);

}  // namespace fw
