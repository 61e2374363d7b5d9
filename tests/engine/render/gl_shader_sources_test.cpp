/*
 * Compiles and links the sources of each listed program on a real driver, once per graphics API.
 * The test first offers itself to a child run under a virtual X server; when that run takes place,
 * the parent only judges its exit code and returns. Otherwise each pass opens a hidden window,
 * makes its context current and hands every source pair to Build. Build talks to whatever context
 * is current, so it must come after that step, and the text it returns becomes the failure
 * message.
 */
#include "engine/render/gl_shader_sources.h"

#include <string>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/xvfb_rerun.h"

namespace {

struct Kind {
  fw::GlProgramKind kind;
  const char* name;
};
// Only the kinds in this table are built, so a new program kind needs a row here; the name just
// labels a failure.
constexpr Kind kKinds[] = {
    {fw::GlProgramKind::Standard, "Standard"},
    {fw::GlProgramKind::SimpleLit, "SimpleLit"},
    {fw::GlProgramKind::Unlit, "Unlit"},
    {fw::GlProgramKind::ShadowDepth, "shadow"},
    {fw::GlProgramKind::Sky, "sky"},
    {fw::GlProgramKind::Particles, "particles"},
    {fw::GlProgramKind::Ui, "UI"},
};

// Compiles and links one program; empty when it links, else the driver's log.
std::string Build(const fw::GlShaderSource& src) {
  std::string problems;
  GLuint program = glCreateProgram();
  for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, &src.vertex}, std::pair{GL_FRAGMENT_SHADER, &src.fragment}}) {
    GLuint s = glCreateShader(type);
    const char* p = text->c_str();
    // The null length array makes the driver read the text up to its terminating zero.
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      problems += fmt::format("{} shader: {}\n", type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    }
    glAttachShader(program, s);
    // An attached shader is only marked for deletion here; it lives on until glDeleteProgram
    // releases it.
    glDeleteShader(s);
  }
  // Linking after a failed stage would fail too and add noise to the compile log.
  if (problems.empty()) {
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(program, sizeof log, nullptr, log);
      problems += fmt::format("link: {}\n", log);
    }
  }
  glDeleteProgram(program);
  return problems;
}

}  // namespace

// Every program for both contexts the renderer can run on: desktop OpenGL 3.3 core and OpenGL
// ES 3.0, the phones' API. Mesa's GLSL ES compiler holds the ES sources to the ES rules
// (precisions, no desktop-only built-ins), which no desktop run of the game would notice.
TEST(GlShaders, EveryProgramBuildsOnDesktopAndOpenGlEsContexts) {
  int rc = 0;
  std::string log;
  if (fw::testing::RerunUnderXvfb("GlShaders.EveryProgramBuildsOnDesktopAndOpenGlEsContexts", rc, log)) {
    if (rc == -1) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(rc, 0) << "the OpenGL run failed; see " << log;
    return;
  }
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (bool es : {false, true}) {
    SCOPED_TRACE(es ? "OpenGL ES 3.0" : "OpenGL 3.3 core");
    // SDL keeps these attributes between windows, so the second pass starts by dropping the first
    // one's. They must be set before the window is created.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_Window* window = SDL_CreateWindow("shaders", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_TRUE(context) << SDL_GetError();
    SDL_GL_MakeCurrent(window, context);
    // Checks that the driver gave the API asked for; otherwise the ES sources could be tried on a
    // desktop context.
    ASSERT_EQ(epoxy_is_desktop_gl(), !es);
    for (const Kind& k : kKinds) EXPECT_EQ(Build(fw::GetGlShaderSource(k.kind, es)), "") << k.name;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
