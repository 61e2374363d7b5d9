#pragma once
#include <string_view>

namespace fw {

/// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that runs on the CPU:
/// Mesa's llvmpipe, softpipe and swrast, or SwiftShader. Case-insensitive.
bool NamesSoftwareRasterizer(std::string_view glRenderer);

}  // namespace fw
