#pragma once
#include <span>
#include <string_view>

namespace fw {

/// Names that mark an OpenGL renderer string (GL_RENDERER) as a rasteriser that runs on the
/// CPU: Mesa's llvmpipe, softpipe and swrast, SwiftShader, and drivers that call themselves a
/// software rasterizer. Lower case; matched as substrings in any case. The one list of them:
/// the renderer's workarounds and the game's device classification both read it.
std::span<const std::string_view> SoftwareRasterizerNames();

/// Whether GL_RENDERER names one of SoftwareRasterizerNames(). Case-insensitive.
bool NamesSoftwareRasterizer(std::string_view glRenderer);

}  // namespace fw
