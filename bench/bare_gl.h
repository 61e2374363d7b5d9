#pragma once
// The least an SDL2 + OpenGL 3.3 core program does, for benches that hold the engine's renderer
// against it: a window with its context, and a program from two shader sources.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

namespace bench {

inline bool HaveDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
  return false;
}

struct BareGlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  /// False (and the benchmark skipped with the reason) without a display or a 3.3 core context.
  bool Open(benchmark::State& state, int width, int height) {
    if (!HaveDisplay(state)) return false;
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    window = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_OPENGL);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context) return true;
    state.SkipWithError("no OpenGL 3.3 context");
    Close();
    return false;
  }
  void Close() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
  }
};

inline GLuint CompileProgram(const char* vs, const char* fs) {
  GLuint p = glCreateProgram();
  for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    glAttachShader(p, s);
    glDeleteShader(s);
  }
  glLinkProgram(p);
  return p;
}

}  // namespace bench
