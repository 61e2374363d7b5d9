#pragma once

namespace fw {

/// Video memory of the current OpenGL context's device in MB, as its driver reports it; 0 when
/// no extension answers. Needs a current context.
int QueryGlVideoMemoryMB();

}  // namespace fw
