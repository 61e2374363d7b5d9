// Kept apart from the renderer: the GLX headers bring X11 macros that clash with engine names.
#include "engine/render/gl_video_memory.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace fw {

int QueryGlVideoMemoryMB() {
  // Each driver family answers through its own extension; the first that answers wins.
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9047 /* GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX */, &kb);
    if (kb > 0) return kb / 1024;
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    GLint info[4] = {};
    glGetIntegerv(0x87FC /* GL_TEXTURE_FREE_MEMORY_ATI */, info);
    if (info[0] > 0) return info[0] / 1024;
  }
  Display* display = glXGetCurrentDisplay();
  if (display && epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer")) {
    unsigned int mb = 0;
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mb) && mb > 0) return static_cast<int>(mb);
  }
  return 0;
}

}  // namespace fw
