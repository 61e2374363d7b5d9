/*
 * Draws camera views and UI through OpenGL or OpenGL ES. DrawFrame waits for older frames, fits
 * the render targets to the current quality, then takes each view through shadow map, opaque
 * items, sky, transparent items and particles. The result is blitted to the window unless it was
 * drawn there directly, and the UI goes on top at window resolution. Meshes and images are
 * uploaded on first use and cached by address, with weak pointers telling when an entry is out of
 * date. Present comes after DrawFrame: it swaps, spends early frames warming up shaders, and
 * leaves a fence for the next DrawFrame to wait on.
 */
#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/graphics/ui_draw_list.h"
#include "engine/platform/window.h"
#include "engine/profiling/frame_phase.h"
#include "engine/render/camera.h"
#include "engine/render/gl_shader_sources.h"
#include "engine/render/gl_video_memory.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/software_rasterizer.h"

namespace fw {
namespace {

// Every uniform any of the programs has. Each program looks all of them up once when it links
// (an absent one is -1, which GL ignores): a draw item sets eight, and finding them by name
// each time was a string hash per uniform per item.
enum class Uni {
  // The order here is the index into kUniformNames, so a new entry must go in at the same position
  // in both lists.
  Ambient,
  Bottom,
  Color,
  Exponent,
  Eye,
  FogColor,
  FogOn,
  FogParams,
  HasTex,
  Horizon,
  InvViewProj,
  LightColor,
  LightColorCone,
  LightCount,
  LightDir,
  LightDirInner,
  LightPosRange,
  LightViewProj,
  Model,
  NormalMat,
  ReceiveShadows,
  Screen,
  ShadowBias,
  ShadowMap,
  ShadowOn,
  ShadowStrength,
  ShadowTexel,
  Smoothness,
  SoftShadows,
  Tex,
  Tiling,
  Top,
  ViewProj,
  Count
};
// Matched to Uni by position alone: Uni::Eye is 4 and the fifth name is uEye. A name too many
// fails to compile, but a missing one leaves a null pointer at the end for glGetUniformLocation.
constexpr std::array<const char*, static_cast<size_t>(Uni::Count)> kUniformNames = {
    "uAmbient",        "uBottom",        "uColor",          "uExponent",    "uEye",
    "uFogColor",       "uFogOn",         "uFogParams",      "uHasTex",      "uHorizon",
    "uInvViewProj",    "uLightColor",    "uLightColorCone", "uLightCount",  "uLightDir",
    "uLightDirInner",  "uLightPosRange", "uLightViewProj",  "uModel",       "uNormalMat",
    "uReceiveShadows", "uScreen",        "uShadowBias",     "uShadowMap",   "uShadowOn",
    "uShadowStrength", "uShadowTexel",   "uSmoothness",     "uSoftShadows", "uTex",
    "uTiling",         "uTop",           "uViewProj"};

// A shader program and its uniform locations. An id of 0 means not built yet; kind and name are
// filled in by Init so that Ready can build it later. Copies share the GL id, and the destructor
// of Impl is what deletes it.
struct Program {
  GLuint id = 0;
  GlProgramKind kind = GlProgramKind::Standard;
  const char* name = "";
  bool failed = false;  // compiled once and failed: logged, never retried
  // Starts as zeros, and 0 is a valid location, so U means nothing until FindUniforms has run on
  // the linked program.
  std::array<GLint, static_cast<size_t>(Uni::Count)> uniforms{};
  void FindUniforms() {
    for (size_t i = 0; i < uniforms.size(); ++i) uniforms[i] = glGetUniformLocation(id, kUniformNames[i]);
  }
  GLint U(Uni u) const { return uniforms[static_cast<size_t>(u)]; }
};

// On success the caller owns the shader and must delete it; on failure it is deleted here and the
// driver's log goes into the error. The log buffer starts zeroed, so it prints as an empty string
// if the driver writes nothing.
Result<GLuint> Compile(GLenum type, const std::string& src, const char* what) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    return MakeError(fmt::format("the {} {} shader does not compile: {}", what, type == GL_VERTEX_SHADER ? "vertex" : "fragment", log));
  }
  return s;
}

// Builds both shaders and links them. Only id and uniforms are set in the result; kind and name
// keep their defaults, so callers have to put them back after assigning it.
Result<Program> Link(GlProgramKind kind, bool es, const char* what) {
  GlShaderSource src = GetGlShaderSource(kind, es);
  auto vs = Compile(GL_VERTEX_SHADER, src.vertex, what);
  if (!vs) return MakeError(vs.error());
  auto fs = Compile(GL_FRAGMENT_SHADER, src.fragment, what);
  if (!fs) {
    // The vertex shader already exists when the fragment shader fails, so it has to go here or it
    // would leak.
    glDeleteShader(vs.value());
    return MakeError(fs.error());
  }
  Program p;
  p.id = glCreateProgram();
  glAttachShader(p.id, vs.value());
  glAttachShader(p.id, fs.value());
  glLinkProgram(p.id);
  // Both are still attached, so GL only marks them and frees them together with the program. That
  // covers the failed link below as well, where deleting the program is enough.
  glDeleteShader(vs.value());
  glDeleteShader(fs.value());
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    glDeleteProgram(p.id);
    return MakeError(fmt::format("the {} program does not link: {}", what, log));
  }
  p.FindUniforms();
  return p;
}

// The uploaded copy of a Mesh. The cache is keyed by address, so owner tells a new mesh at a
// reused address from the old one, version tells when the data changed, and lastUsed is the frame
// number Sweep measures idleness from.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei indexCount = 0;
  uint64_t version = 0;
  std::weak_ptr<Mesh> owner;
  uint64_t lastUsed = 0;
};

// The uploaded copy of an Image, with the settings it was uploaded under. TextureFor compares them
// with what a draw asks for. An anisotropy of -1 lies below every value it can ask for, so the
// parameter is set on first use.
struct GpuTexture {
  GLuint id = 0;
  std::weak_ptr<const Image> owner;
  uint64_t version = 0;
  int mipLimit = -1;
  float anisotropy = -1;
  bool repeat = true;
  bool mipmaps = true;
};

// Builds the chain of half-size levels with a box filter (odd edges clamp).
std::vector<Image> MipChain(const Image& top) {
  // Level 0 is a copy of the input, and halving goes on until both sides are 1: a 5x3 image gives
  // 5x3, 2x1 and 1x1. A side that reaches 1 stays there while the other keeps shrinking.
  std::vector<Image> chain;
  chain.push_back(top);
  while (chain.back().width > 1 || chain.back().height > 1) {
    // This reference points into the vector, so dst has to be finished before push_back, which may
    // move the elements.
    const Image& src = chain.back();
    Image dst;
    dst.width = std::max(1, src.width / 2);
    dst.height = std::max(1, src.height / 2);
    dst.rgba.resize(static_cast<size_t>(dst.width) * static_cast<size_t>(dst.height) * 4);
    for (int y = 0; y < dst.height; ++y)
      for (int x = 0; x < dst.width; ++x) {
        // The clamp matters once a side is a single pixel: both samples then read index 0 instead
        // of running past the row.
        int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
        int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
        for (int c = 0; c < 4; ++c) {
          int sum = src.Pixel(x0, y0)[c] + src.Pixel(x1, y0)[c] + src.Pixel(x0, y1)[c] + src.Pixel(x1, y1)[c];
          // Adding 2 before dividing by 4 rounds to nearest instead of down, so the chain does not
          // darken level by level: a sum of 6 gives 2, a sum of 5 gives 1.
          dst.Pixel(x, y)[c] = static_cast<uint8_t>((sum + 2) / 4);
        }
      }
    chain.push_back(std::move(dst));
  }
  return chain;
}

// Compares ownership, not addresses, and works even when the weak pointer has expired. Two
// pointers match only if neither orders before the other, which means they share one control
// block.
bool SameOwner(const std::weak_ptr<const Image>& w, const ImagePtr& p) { return !w.owner_before(p) && !p.owner_before(w); }

}  // namespace

// Holds every GL object the renderer makes. Init, the draw methods and the destructor all issue GL
// calls, so the context must be current for each of them.
struct GlRenderer::Impl {
  Engine& engine;
  Window& window;
  bool es = false;
  Program standard, simpleLit, unlit, shadow, sky, particles, ui;
  // Has no attribute arrays. The sky is drawn as three vertices without buffers, but a core
  // profile still wants some vertex array bound.
  GLuint emptyVao = 0;
  GLuint dynVao = 0, dynVbo = 0, dynEbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
  // One opaque white texel, bound when a draw has no texture, when an image is empty and while an
  // upload is postponed.
  GLuint whiteTex = 0;
  // Offscreen scene target (multisampled when asked) and its single-sample resolve.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  GLuint resolveFbo = 0, resolveColor = 0;
  // Both are 0 while shadows are off, and the passes test them for that.
  GLuint shadowFbo = 0, shadowTex = 0;
  // The scene goes straight into the window when it needs neither multisampling nor scaling.
  bool direct = false;
  // Setting this to false makes the next ApplyQuality rebuild the scene targets even if size and
  // samples are unchanged.
  bool targetsBuilt = false;
  // Whether a multisampled scene resolves into the window in one blit (some drivers refuse a
  // blit between different formats; then it goes through the resolve target).
  bool directResolveOk = true;
  // Cleared whenever the targets are rebuilt, so the error check in Resolve, which can stall the
  // driver, runs once per set of targets.
  bool directResolveChecked = false;
  // What the shadow map holds: a frame whose light matrix and casters hash the same reuses it.
  uint64_t shadowSignature = 0;
  bool shadowValid = false;
  bool warmedUp = false;
  // The first draw of a program in a new pipeline state (blending, depth writes, the target's
  // samples, the kind of texture on each unit) makes a CPU rasteriser compile that variant of
  // the shader: a few milliseconds each, tens of them on the first frame of a level. The splash
  // frames draw each variant once instead, one program per frame (see WarmDrawStep).
  int warmDrawStep = 0;
  // Created at the first warm-up draw. warmImage has to be held here because the texture cache
  // keeps only a weak pointer and Sweep would drop the texture.
  GLuint warmVao = 0, warmVbo = 0;
  ImagePtr warmImage;
  int maxSamples = 0;
  float maxAniso = 1;
  bool hasAniso = false;      // the extension, and not switched off for a CPU rasteriser
  bool anisoSupported = false;
  bool softwareDevice = false;
  // Partly the settings in force, which ApplyQuality also compares against to detect a change, and
  // partly counters. DrawFrame resets the draw counts; fenceWaits, shadowMapRenders and
  // shaderVariantsWarmed keep adding up.
  Applied applied;
  // The raw pointer keys are used for lookup and never dereferenced, since the object may be gone
  // by the time Sweep visits the entry.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Image*, GpuTexture> textures;
  // One fence per Present, oldest first.
  std::deque<GLsync> inFlight;
  uint64_t frame = 0;
  int uploadsThisFrame = 0;
  // Shared by MeshFor and DrawParticles to reuse its memory. The contents hold only until the next
  // of them clears it, so upload before calling anything that may upload a mesh.
  std::vector<float> scratch;
  std::vector<uint32_t> scratchIdx;

  Impl(Engine& e, Window& w) : engine(e), window(w), es(w.isOpenGlEs()) {}

  // Also runs after a failed Init, with some objects never created. GL ignores a 0 in its delete
  // calls, so the names need no test.
  ~Impl() {
    for (auto& [k, m] : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
    }
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    for (GLsync s : inFlight) glDeleteSync(s);
    DeleteTargets();
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    for (Program* p : {&standard, &simpleLit, &unlit, &shadow, &sky, &particles, &ui})
      if (p->id) glDeleteProgram(p->id);
    GLuint vaos[] = {emptyVao, dynVao, uiVao, warmVao};
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {dynVbo, dynEbo, uiVbo, uiEbo, warmVbo};
    glDeleteBuffers(5, bufs);
    glDeleteTextures(1, &whiteTex);
  }

  // Compiles a program on its first use; a failure is logged once and the program draws nothing.
  bool Ready(Program& p) {
    // Cheap on later calls, so the passes can ask before each use. A false return means the caller
    // must skip its draw.
    if (p.id) return true;
    if (p.failed) return false;
    auto linked = Link(p.kind, es, p.name);
    if (!linked) {
      p.failed = true;
      Log::Error("renderer: {}", linked.error());
      return false;
    }
    // Link hands back a Program with default kind and name, and the assignment below would wipe
    // the ones set by Init.
    GlProgramKind kind = p.kind;
    const char* name = p.name;
    p = linked.value();
    p.kind = kind;
    p.name = name;
    // Sampler units are stored in the program, so setting them once is enough: unit 0 for the
    // surface texture, unit 1 for the shadow map. Both would otherwise read unit 0. The program
    // stays bound, so callers bind their own afterwards.
    glUseProgram(p.id);
    glUniform1i(p.U(Uni::Tex), 0);
    if (kind == GlProgramKind::Standard || kind == GlProgramKind::SimpleLit || kind == GlProgramKind::Unlit)
      glUniform1i(p.U(Uni::ShadowMap), 1);
    return true;
  }

  // The 3D programs compile after the first frame is on screen, so that the splash shows
  // without waiting for them (a scene that draws in its first frame compiles what it uses).
  void WarmUp() {
    if (warmedUp) return;
    warmedUp = true;
    // Programs that a scene has already used return at once from Ready. The UI program is not
    // listed because Init built it.
    for (Program* p : {&standard, &simpleLit, &unlit, &shadow, &sky, &particles}) Ready(*p);
    glUseProgram(0);
  }

  // One variant a frame, drawn as a pixel-sized triangle in the corner of the scene target
  // (cleared before the next frame draws into it): a compile that the disk cache does not hold
  // takes tens of milliseconds, so a frame never does more than one. The lit programs come in
  // every state the scene draws them in (white or mipmapped repeating texture, shadow map bound
  // or not, opaque or blended), then the sky, the particles and the shadow map.
  static constexpr int kLitVariants = 3 * 2 * 2 * 2;
  // Steps 0 to 23 are the lit variants, 24 the sky, 25 particles with the white texture, 26
  // particles with an image, and 27 the shadow pass.
  static constexpr int kWarmDrawSteps = kLitVariants + 4;
  void WarmDrawStep() {
    // Returns without using up the step when the targets are due for a rebuild, so that variant is
    // tried again after the next frame. The skips below do use up their step.
    if (warmDrawStep >= kWarmDrawSteps || !targetsBuilt) return;
    int step = warmDrawStep++;
    if (step < kLitVariants && (step / 2) % 2 == 1 && !shadowTex) return;  // no shadow map at this quality
    if (step == kWarmDrawSteps - 1 && !shadowFbo) return;
    if (!warmVao) {
      // Two layouts share the buffer: mesh (pos3 normal3 uv2) and particle (pos3 uv2 col4).
      const float v[] = {-1, -1, 0.5f, 0, 1, 0, 0, 0, 1, 1, -1, 0.5f, 0, 1, 0, 1, 0, 1, -1, 1, 0.5f, 0, 1, 0, 0, 1, 1};
      glGenVertexArrays(1, &warmVao);
      glGenBuffers(1, &warmVbo);
      glBindVertexArray(warmVao);
      glBindBuffer(GL_ARRAY_BUFFER, warmVbo);
      glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
      auto image = std::make_shared<Image>();
      // A 4x4 image gives a chain of three levels, 4, 2 and 1, so the textured variants really
      // sample a mipmapped texture.
      image->width = image->height = 4;
      image->rgba.assign(4 * 4 * 4, 255);
      image->name = "renderer warm-up";
      warmImage = image;
    }
    const glm::mat4 identity(1);
    const glm::mat3 identity3(1);
    // Both layouts use the same vertex array object, so the attributes are described again before
    // each draw that reads the buffer.
    auto layout = [](bool particle) {
      for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
      auto at = [](int floats) { return reinterpret_cast<void*>(static_cast<uintptr_t>(floats) * sizeof(float)); };
      // The stride is nine floats for both layouts. A mesh vertex reads eight of them (3+3+2) and
      // leaves the ninth; a particle vertex reads all nine (3+2+4).
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), nullptr);
      glVertexAttribPointer(1, particle ? 2 : 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), at(3));
      glVertexAttribPointer(2, particle ? 4 : 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), at(particle ? 5 : 6));
    };
    glBindVertexArray(warmVao);
    glBindBuffer(GL_ARRAY_BUFFER, warmVbo);
    // A corner of a few pixels: the sky's triangle covers its whole viewport.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, 4, 4);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The triangle winds counter-clockwise while DrawFrame makes clockwise the front, so with
    // culling on it would be thrown away and nothing would be drawn.
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    if (step < kLitVariants) {
      // The step number is read as bits: bit 0 blending, bit 1 shadow map, bit 2 texture, and the
      // rest the program. Step 13 is 8+4+1: SimpleLit, textured, no shadow map, blended.
      Program& p = step / 8 == 0 ? standard : step / 8 == 1 ? simpleLit : unlit;
      bool blend = step % 2 == 1, withShadowMap = (step / 2) % 2 == 1, textured = (step / 4) % 2 == 1;
      if (!Ready(p)) return;
      glUseProgram(p.id);
      glUniformMatrix4fv(p.U(Uni::ViewProj), 1, GL_FALSE, glm::value_ptr(identity));
      glUniformMatrix4fv(p.U(Uni::Model), 1, GL_FALSE, glm::value_ptr(identity));
      glUniformMatrix3fv(p.U(Uni::NormalMat), 1, GL_FALSE, glm::value_ptr(identity3));
      glUniform1i(p.U(Uni::HasTex), textured ? 1 : 0);
      glUniform4f(p.U(Uni::Color), 1, 1, 1, 1);
      layout(false);
      glBindTexture(GL_TEXTURE_2D, textured ? TextureFor(warmImage, true, true, 1) : whiteTex);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, withShadowMap ? shadowTex : 0);
      glActiveTexture(GL_TEXTURE0);
      // Opaque: depth written; transparent: blended over it, depth kept.
      if (blend) glEnable(GL_BLEND);
      glDepthMask(blend ? GL_FALSE : GL_TRUE);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    } else if (step == kLitVariants) {
      if (!Ready(sky)) return;
      glUseProgram(sky.id);
      glUniformMatrix4fv(sky.U(Uni::InvViewProj), 1, GL_FALSE, glm::value_ptr(identity));
      // The same depth state as DrawSky. A variant warmed under a different state would be
      // compiled again when the real sky is drawn.
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glBindVertexArray(emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthFunc(GL_LESS);
    } else if (step < kWarmDrawSteps - 1) {
      if (!Ready(particles)) return;
      bool textured = step == kLitVariants + 2;
      glUseProgram(particles.id);
      glUniformMatrix4fv(particles.U(Uni::ViewProj), 1, GL_FALSE, glm::value_ptr(identity));
      glUniform1i(particles.U(Uni::HasTex), textured ? 1 : 0);
      layout(true);
      // Clamped and mipmapped, as DrawParticles asks for it.
      glBindTexture(GL_TEXTURE_2D, textured ? TextureFor(warmImage, false, true, 1) : whiteTex);
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    } else {
      if (!Ready(shadow)) return;
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      // Matches ShadowPass, which draws its casters with polygon offset on.
      glEnable(GL_POLYGON_OFFSET_FILL);
      glUseProgram(shadow.id);
      glUniformMatrix4fv(shadow.U(Uni::LightViewProj), 1, GL_FALSE, glm::value_ptr(identity));
      glUniformMatrix4fv(shadow.U(Uni::Model), 1, GL_FALSE, glm::value_ptr(identity));
      layout(false);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDisable(GL_POLYGON_OFFSET_FILL);
      shadowValid = false;  // the map holds a stray pixel now
    }
    // Reached only when something was drawn, so steps skipped for lack of a shadow map or a
    // program are not counted.
    ++applied.shaderVariantsWarmed;
    // Back to the state the frame code expects. The depth mask matters most: a clear obeys it, and
    // with it off the depth buffer would keep its old contents.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glm::ivec2 win = window.drawableSize();
    glViewport(0, 0, win.x, win.y);
  }

  // Makes what the first frame needs. The 3D programs only get their kind and name here and are
  // compiled later by Ready.
  Status Init() {
    struct Entry {
      Program* p;
      GlProgramKind kind;
      const char* name;
    } entries[] = {{&standard, GlProgramKind::Standard, "Standard"}, {&simpleLit, GlProgramKind::SimpleLit, "SimpleLit"},
                   {&unlit, GlProgramKind::Unlit, "Unlit"},          {&shadow, GlProgramKind::ShadowDepth, "shadow"},
                   {&sky, GlProgramKind::Sky, "sky"},                {&particles, GlProgramKind::Particles, "particles"},
                   {&ui, GlProgramKind::Ui, "UI"}};
    for (auto& e : entries) {
      e.p->kind = e.kind;
      e.p->name = e.name;
    }
    // The splash needs only the UI program; a driver that cannot build it cannot show anything.
    if (auto p = Link(GlProgramKind::Ui, es, "UI"); !p) {
      return MakeError(p.error());
    } else {
      // The assignment replaces the whole Program, including the kind and name the loop above gave
      // it, so they are set again.
      ui = p.value();
      ui.kind = GlProgramKind::Ui;
      ui.name = "UI";
      glUseProgram(ui.id);
      glUniform1i(ui.U(Uni::Tex), 0);
    }
    glGenVertexArrays(1, &emptyVao);
    // Dynamic geometry: particles (pos3 uv2 col4) and UI (pos2 uv2 col4).
    glGenVertexArrays(1, &dynVao);
    glGenBuffers(1, &dynVbo);
    glGenBuffers(1, &dynEbo);
    // The element buffer binding belongs to the vertex array, so it is made while dynVao is bound.
    // The array buffer is instead remembered by each glVertexAttribPointer call, so dynVbo must be
    // bound before those.
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynEbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(5 * sizeof(float)));
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiEbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo);
    // Two floats of position, two of uv and four of colour. Any padding or extra field would break
    // the upload, which sends the vertices as raw memory.
    static_assert(sizeof(UiVertex) == 8 * sizeof(float), "UiVertex is packed floats");
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    anisoSupported =
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    // Without the extension maxAniso keeps its 1, which means no anisotropic filtering.
    if (anisoSupported) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
    const GLubyte* device = glGetString(GL_RENDERER);
    // GL may return null for the name; the device is then treated as hardware.
    softwareDevice = device && NamesSoftwareRasterizer(reinterpret_cast<const char*>(device));
    // A CPU rasteriser's anisotropic sampling of a surface seen edge-on can keep one of its
    // threads busy for seconds (worst with multisampling), and the frame waits for it.
    hasAniso = anisoSupported && !softwareDevice;
    if (anisoSupported && softwareDevice)
      Log::Debug("renderer: anisotropic filtering off on the software rasteriser {}", reinterpret_cast<const char*>(device));
    return {};
  }

  void DeleteTargets() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    GLuint rbs[] = {sceneColor, sceneDepth, resolveColor};
    glDeleteRenderbuffers(3, rbs);
    // The zeros are read elsewhere: ApplyQuality and Resolve create a target when its framebuffer
    // is 0, and 0 as sceneFbo means the window itself.
    sceneFbo = resolveFbo = sceneColor = sceneDepth = resolveColor = 0;
  }

  // Rebuilds render targets and applies swap settings when the quality or window changed.
  void ApplyQuality(const QualityState& q) {
    // The scene size is the window size times the render scale, cut to whole pixels: 1920x1080 at
    // 0.75 gives 1440x810. The lower limit of 1 keeps the storage valid when the window reports a
    // size of 0.
    glm::ivec2 win = window.drawableSize();
    glm::ivec2 size = glm::max(glm::ivec2(glm::vec2(win) * q.current.renderScale), glm::ivec2(1));
    int samples = std::min(q.current.antiAliasing, maxSamples);
    // A single sample is no multisampling, so 1 and below become 0, the one value the rest of the
    // code tests for.
    if (samples < 2) samples = 0;
    // applied still holds the previous frame's values here, which is what makes this a change
    // check. It is updated only after the targets are built.
    if (!targetsBuilt || size != applied.sceneSize || samples != applied.msaaSamples) {
      DeleteTargets();
      targetsBuilt = true;
      directResolveChecked = false;
      direct = samples == 0 && size == win;
    }
    if (!direct && !sceneFbo) {
      glGenFramebuffers(1, &sceneFbo);
      glGenRenderbuffers(1, &sceneColor);
      glGenRenderbuffers(1, &sceneDepth);
      glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
      // With 0 samples this allocates ordinary storage, so a target that is only scaled takes the
      // same path as a multisampled one.
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("the scene render target ({}x{}, {} samples) is incomplete", size.x, size.y, samples);
      // Scaled multisampling needs a single-sample copy to scale from.
      if (samples > 0 && (size != win || !directResolveOk)) MakeResolveTarget(size);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (applied.sceneSize != glm::ivec2(0))
        Log::Debug("scene target {}x{} with {} MSAA samples", size.x, size.y, samples);
    }
    applied.sceneSize = size;
    applied.msaaSamples = samples;
    applied.drawsDirect = direct;
    bool shadowsOn = q.current.shadows != ShadowQuality::Disable;
    // 0 stands for no shadow map; any other size is kept between 64 and 8192 texels a side.
    int shadowSize = shadowsOn ? std::clamp(q.current.shadowResolution, 64, 8192) : 0;
    if (shadowSize != applied.shadowMapSize) {
      if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
      if (shadowTex) glDeleteTextures(1, &shadowTex);
      shadowFbo = shadowTex = 0;
      if (shadowSize > 0) {
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return the result of comparing a reference depth with the stored one, not
        // the depth itself. With the linear filter above, GL may blend the results of neighbouring
        // texels, which softens the edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // A depth-only framebuffer has no colour attachment, and some drivers report it as
        // incomplete unless drawing to and reading from colour are switched off.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("the shadow map target is incomplete");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
      }
      applied.shadowMapSize = shadowSize;
      // The old contents went with the old texture, so the next ShadowPass must draw whatever its
      // signature says.
      shadowValid = false;
    }
    applied.textureMipLimit = q.current.globalTextureMipmapLimit;
    // A limit of 1 makes TextureFor skip its anisotropy choice altogether.
    applied.maxAnisotropy = q.current.anisotropicFiltering == AnisotropicFiltering::Disable || !hasAniso ? 1.0f : maxAniso;
    // Any positive vSyncCount becomes an interval of 1; larger counts do not lengthen it.
    applied.swapInterval = q.vSyncCount > 0 ? 1 : 0;
    window.SetSwapInterval(applied.swapInterval);
  }

  // Returns the uploaded mesh, uploading first when it is new or changed. The mesh must not be
  // null. The pointer refers into the map, whose elements stay put as it grows, and is good until
  // Sweep erases the entry.
  GpuMesh* MeshFor(const DrawItem& d) {
    const MeshPtr& mesh = d.sharedMesh ? *d.sharedMesh : d.renderer->sharedMesh();
    GpuMesh& g = meshes[mesh.get()];
    // True when the address now belongs to another mesh than the one uploaded. Versions alone
    // could agree by chance, and the old shape would be drawn.
    bool stale = g.vao && (g.owner.owner_before(mesh) || mesh.owner_before(g.owner));
    if (!g.vao || stale || g.version != mesh->version()) {
      if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
      }
      // The three arrays are walked with one index, so normals and uvs need at least as many
      // entries as positions. Each vertex becomes eight floats: position, normal, uv.
      const MeshData& d = mesh->data();
      scratch.clear();
      scratch.reserve(d.positions.size() * 8);
      for (size_t i = 0; i < d.positions.size(); ++i) {
        scratch.insert(scratch.end(), {d.positions[i].x, d.positions[i].y, d.positions[i].z, d.normals[i].x, d.normals[i].y,
                                       d.normals[i].z, d.uvs[i].x, d.uvs[i].y});
      }
      // Bound before the buffers so that the element buffer and the attribute layout are recorded
      // in this mesh's vertex array. The existing buffer names are reused on a later upload. The
      // vertex array stays bound, so callers bind the one they draw with afterwards.
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                   GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
      g.indexCount = static_cast<GLsizei>(d.indices.size());
      g.version = mesh->version();
      g.owner = mesh;
    }
    g.lastUsed = frame;
    return &g;
  }

  // The GL texture for an image, (re)uploaded when the image, the mip limit or the filtering
  // changed. With streaming on, at most a few uploads happen per frame; the rest draw white
  // until their turn.
  GLuint TextureFor(const ImagePtr& image, bool repeat, bool mipmaps, int anisoLevel) {
    // Also keeps images without pixels out of the cache.
    if (!image || image->empty()) return whiteTex;
    const QualityState& q = QualitySettings::State();
    float aniso = 1;
    if (mipmaps && applied.maxAnisotropy > 1) {
      // Forced filtering raises low levels to 9 and leaves higher ones alone; the device limit
      // then caps the result. An image with level 4 gets 9 on a device that allows 16, and 8 on
      // one that allows 8.
      float want = q.current.anisotropicFiltering == AnisotropicFiltering::ForceEnable ? std::max(anisoLevel, 9) : anisoLevel;
      aniso = std::clamp(want, 1.0f, applied.maxAnisotropy);
    }
    int mipLimit = mipmaps ? applied.textureMipLimit : 0;
    // This adds an entry even if the upload is postponed below. Such an entry has id 0 and an
    // empty owner, so the query methods skip it, and Sweep removes it if it is still not uploaded.
    GpuTexture& t = textures[image.get()];
    bool stale = t.id && !SameOwner(t.owner, image);
    // There is one GL texture per image, so the latest wrap and mipmap choice wins: a request with
    // another choice uploads again into the same name.
    bool needsUpload = !t.id || stale || t.version != image->version || t.mipLimit != mipLimit || t.repeat != repeat ||
                       t.mipmaps != mipmaps;
    if (needsUpload) {
      // Only images with no texture yet have to wait, since there is nothing older to show for
      // them. Renewed uploads always go ahead but count towards the two.
      if (q.streamingMipmapsActive && t.id == 0 && uploadsThisFrame >= 2) return whiteTex;
      ++uploadsThisFrame;
      if (!t.id) glGenTextures(1, &t.id);
      glBindTexture(GL_TEXTURE_2D, t.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (mipmaps) {
        std::vector<Image> chain = MipChain(*image);
        // The mip limit drops the largest levels. A 256x256 image has nine levels; with a limit of
        // 2 its 64x64 level becomes GL level 0 and the last level is 9-1-2 = 6. A limit beyond the
        // chain still leaves the 1x1 level.
        int first = std::min(mipLimit, static_cast<int>(chain.size()) - 1);
        for (int level = first; level < static_cast<int>(chain.size()); ++level) {
          const Image& l = chain[static_cast<size_t>(level)];
          glTexImage2D(GL_TEXTURE_2D, level - first, GL_RGBA8, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, l.rgba.data());
        }
        // Without this GL expects levels up to its own default maximum. textureMemory and
        // DescribeTexture also rely on it to know where the chain ends, even if a longer one was
        // uploaded here before.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain.size()) - 1 - first);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      t.owner = image;
      t.version = image->version;
      t.mipLimit = mipLimit;
      t.repeat = repeat;
      t.mipmaps = mipmaps;
      t.anisotropy = -1;
    }
    // Tests for the extension, not hasAniso, so that a texture with a higher value is set back to
    // 1 when filtering is switched off. The cached value saves a GL call on most draws.
    if (anisoSupported && t.anisotropy != aniso) {
      glBindTexture(GL_TEXTURE_2D, t.id);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
      t.anisotropy = aniso;
    }
    return t.id;
  }

  // Before a frame submits: at most maxQueued - 1 earlier frames may still be unfinished, so
  // that with one queued frame the CPU never builds a frame while the previous one is drawn.
  void WaitForQueuedFrames(int maxQueued) {
    // At least one, because with 0 the loop below would go on popping an empty queue.
    maxQueued = std::max(1, maxQueued);
    if (static_cast<int>(inFlight.size()) >= maxQueued) FramePhase::Set("render: waiting for earlier frames");
    // Runs until fewer than maxQueued remain: with a limit of 2 and two fences queued, one is
    // waited for and one stays.
    while (static_cast<int>(inFlight.size()) >= maxQueued) {
      GLsync s = inFlight.front();
      inFlight.pop_front();
      // The flush flag makes sure the fence itself has been sent to the GPU; otherwise the wait
      // could last its full second for nothing. After a timeout the fence is dropped and the frame
      // goes on.
      if (glClientWaitSync(s, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000ull) == GL_TIMEOUT_EXPIRED)
        Log::Warning("renderer: an earlier frame took over a second on the GPU");
      ++applied.fenceWaits;
      glDeleteSync(s);
    }
    applied.framesQueuedAtSubmit = static_cast<int>(inFlight.size());
  }

  // Frees GL objects nobody needs any more. Meshes go when their owner is gone or after more than
  // 600 frames without a draw; textures go only with their image. An idle mesh that is drawn again
  // is simply uploaded again.
  void Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.owner.expired() || frame - it->second.lastUsed > 600) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ebo);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.owner.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Sky and particle materials on an ordinary mesh are drawn unlit, since their own programs
  // expect the geometry DrawSky and DrawParticles set up.
  Program& ProgramFor(ShadingModel model) {
    switch (model) {
      case ShadingModel::SimpleLit: return simpleLit;
      case ShadingModel::Unlit:
      case ShadingModel::Sky:
      case ShadingModel::Particles: return unlit;
      case ShadingModel::Standard: break;
    }
    return standard;
  }

  // Hash of what the shadow map would show: the light's matrix and every caster's mesh and pose.
  static uint64_t ShadowSignature(const CameraView& v, int size) {
    // The order of the casters counts, so the same set listed differently gives another hash and
    // costs one needless redraw.
    uint64_t h = 1469598103934665603ull;
    // Word by word: hundreds of casters are hashed every frame.
    auto mix = [&h](const void* data, size_t n) {
      const auto* b = static_cast<const unsigned char*>(data);
      for (size_t i = 0; i < n; i += sizeof(uint64_t)) {
        uint64_t word = 0;
        // Copying avoids an unaligned read, and the zeroed word fills up a short tail: the 4-byte
        // size becomes one word with the rest zero, and a 64-byte matrix takes eight rounds.
        std::memcpy(&word, b + i, std::min(sizeof word, n - i));
        h = (h ^ word) * 1099511628211ull;
        // Multiplication carries changes only towards the higher bits, so this folds the upper
        // part back down.
        h ^= h >> 29;
      }
    };
    mix(&size, sizeof size);
    mix(glm::value_ptr(v.lightViewProjection), sizeof(glm::mat4));
    for (const DrawItem& d : v.shadowCasters) {
      const Mesh* m = d.mesh;
      // The version makes a mesh edited in place count as a change even though its address and
      // pose are the same.
      uint64_t version = m ? m->version() : 0;
      mix(&m, sizeof m);
      mix(&version, sizeof version);
      mix(glm::value_ptr(d.model), sizeof(glm::mat4));
    }
    return h;
  }

  // Draws the casters' depth from the light. There is one map for all views, so it must run just
  // before the view that uses it. It leaves its own framebuffer, viewport and culling state
  // behind, which DrawFrame sets again.
  void ShadowPass(const CameraView& v) {
    uint64_t sig = ShadowSignature(v, applied.shadowMapSize);
    if (shadowValid && sig == shadowSignature) return;  // nothing moved: last frame's map still holds
    if (!Ready(shadow)) return;
    // Recorded only once the program is ready, so a map that was never drawn is not taken as
    // valid.
    shadowSignature = sig;
    shadowValid = true;
    ++applied.shadowMapRenders;
    FramePhase::Set("render: shadow map");
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, applied.shadowMapSize, applied.shadowMapSize);
    // Must come before the clear, which leaves the depth buffer alone while depth writes are off.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // thin and open meshes cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on slanted surfaces, so that a lit surface
    // does not shadow itself.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadow.id);
    glUniformMatrix4fv(shadow.U(Uni::LightViewProj), 1, GL_FALSE, glm::value_ptr(v.lightViewProjection));
    for (const DrawItem& d : v.shadowCasters) {
      GpuMesh* g = MeshFor(d);
      glUniformMatrix4fv(shadow.U(Uni::Model), 1, GL_FALSE, glm::value_ptr(d.model));
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
      ++applied.drawCalls;
      ++applied.shadowPassDraws;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // Sends what is the same for every item of a view. Uniforms belong to a program, so DrawItems
  // calls this each time it switches programs.
  void SetFrameUniforms(Program& p, const CameraView& v, const FrameData& f, const RenderSettings& rs) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.U(Uni::ViewProj), 1, GL_FALSE, glm::value_ptr(v.viewProjection));
    glUniform3fv(p.U(Uni::Eye), 1, glm::value_ptr(v.eye));
    glm::vec3 lightDir(0, 1, 0), lightColor(0);
    if (f.sun) {
      // Negated because the shader gets the direction towards the light. Without a sun the colour
      // stays black, so the default direction adds nothing.
      lightDir = -glm::normalize(f.sun->transform().forward());
      lightColor = glm::vec3(f.sun->color) * f.sun->intensity;
    }
    glUniform3fv(p.U(Uni::LightDir), 1, glm::value_ptr(lightDir));
    glUniform3fv(p.U(Uni::LightColor), 1, glm::value_ptr(lightColor));
    glUniform3fv(p.U(Uni::Ambient), 1, glm::value_ptr(glm::vec3(rs.ambientLight)));
    // The block below reads f.sun, so a view with shadows on must come with a sun.
    bool shadows = v.shadows && shadowTex;
    glUniform1i(p.U(Uni::ShadowOn), shadows ? 1 : 0);
    if (shadows) {
      const glm::mat4& m = v.lightViewProjection;
      // The length of a matrix row says how far clip space moves per world unit, whatever the
      // light's rotation. This holds for an orthographic light matrix. The depth row is halved
      // because clip depth spans 2 while stored depth spans 1.
      float invRadius = glm::length(glm::vec3(m[0][0], m[1][0], m[2][0]));
      float depthPerUnit = glm::length(glm::vec3(m[0][2], m[1][2], m[2][2])) * 0.5f;
      // World size of one shadow texel. With a radius of 20 invRadius is 0.05, and a 2048 map
      // gives 2 / (0.05 * 2048), about 0.02 units. The bias is counted in such texels, so it
      // follows the map's resolution and coverage.
      float texelWorld = 2.0f / (invRadius * static_cast<float>(applied.shadowMapSize));
      glUniformMatrix4fv(p.U(Uni::LightViewProj), 1, GL_FALSE, glm::value_ptr(m));
      glUniform1f(p.U(Uni::ShadowBias), f.sun->shadowBias * texelWorld * depthPerUnit);
      glUniform1f(p.U(Uni::ShadowStrength), glm::clamp(f.sun->shadowStrength, 0.0f, 1.0f));
      glUniform2f(p.U(Uni::ShadowTexel), 1.0f / static_cast<float>(applied.shadowMapSize), 1.0f / static_cast<float>(applied.shadowMapSize));
      bool soft = f.sun->shadows == LightShadows::Soft && QualitySettings::State().current.shadows == ShadowQuality::All;
      glUniform1i(p.U(Uni::SoftShadows), soft ? 1 : 0);
    } else {
      // A uniform matrix is all zeros until it is set, so the identity gives the shader a usable
      // transform even with shadows off.
      glUniformMatrix4fv(p.U(Uni::LightViewProj), 1, GL_FALSE, glm::value_ptr(glm::mat4(1)));
    }
    glUniform1i(p.U(Uni::LightCount), v.lightCount);
    if (v.lightCount > 0) {
      // Three vec4 arrays, uploaded from the view's records (positionRange, colorCone, directionInner).
      static_assert(sizeof(ViewLight) == 12 * sizeof(float), "ViewLight is three packed vec4");
      // The view keeps one record per light, while GL wants each uniform array contiguous, so the
      // records are split here. lightCount must not exceed kMaxPixelLights, the size of these
      // arrays.
      std::array<glm::vec4, kMaxPixelLights> pos, col, dir;
      for (int i = 0; i < v.lightCount; ++i) {
        pos[static_cast<size_t>(i)] = v.lights[static_cast<size_t>(i)].positionRange;
        col[static_cast<size_t>(i)] = v.lights[static_cast<size_t>(i)].colorCone;
        dir[static_cast<size_t>(i)] = v.lights[static_cast<size_t>(i)].directionInner;
      }
      glUniform4fv(p.U(Uni::LightPosRange), v.lightCount, glm::value_ptr(pos[0]));
      glUniform4fv(p.U(Uni::LightColorCone), v.lightCount, glm::value_ptr(col[0]));
      glUniform4fv(p.U(Uni::LightDirInner), v.lightCount, glm::value_ptr(dir[0]));
    }
    glUniform1i(p.U(Uni::FogOn), rs.fog ? 1 : 0);
    glUniform3fv(p.U(Uni::FogColor), 1, glm::value_ptr(glm::vec3(rs.fogColor)));
    // The last component selects the fog formula: 0 for linear, which has a start and an end, and
    // 1 for the other modes.
    glUniform4f(p.U(Uni::FogParams), rs.fogStartDistance, rs.fogEndDistance, rs.fogDensity, rs.fogMode == FogMode::Linear ? 0.0f : 1.0f);
  }

  // Draws items in list order, for both the opaque and the transparent list; the caller sets
  // blending and depth writes. Lists grouped by shader resend the frame uniforms less often.
  void DrawItems(const std::vector<DrawItem>& items, const CameraView& v, const FrameData& f, const RenderSettings& rs) {
    // Starts empty on each call, so the first item always sends the frame uniforms. A program may
    // still hold those of the previous view.
    Program* current = nullptr;
    bool mirroredFaces = false;
    for (const DrawItem& d : items) {
      const Material& mat = d.renderer->EffectiveMaterial();
      Program& p = ProgramFor(mat.shader().model());
      if (!Ready(p)) continue;
      if (&p != current) {
        current = &p;
        SetFrameUniforms(p, v, f, rs);
      }
      GpuMesh* g = MeshFor(d);
      glUniformMatrix4fv(p.U(Uni::Model), 1, GL_FALSE, glm::value_ptr(d.model));
      // Normals need the inverse transpose to stay perpendicular under uneven scale: a model
      // stretched by 2 along x shrinks the normal's x by half. The shader has to normalise the
      // result if it needs unit length.
      glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(d.model));
      glUniformMatrix3fv(p.U(Uni::NormalMat), 1, GL_FALSE, glm::value_ptr(normalMat));
      glUniform4fv(p.U(Uni::Color), 1, glm::value_ptr(mat.color));
      glUniform4f(p.U(Uni::Tiling), mat.tiling.x, mat.tiling.y, mat.offset.x, mat.offset.y);
      glUniform1f(p.U(Uni::Smoothness), glm::clamp(mat.GetFloat("smoothness", 0.2f), 0.0f, 1.0f));
      glUniform1i(p.U(Uni::ReceiveShadows), d.renderer->receiveShadows ? 1 : 0);
      // TextureFor binds to the active unit when it uploads, so unit 0 has to be active first or
      // the shadow map on unit 1 would be replaced.
      glActiveTexture(GL_TEXTURE0);
      if (mat.texture) {
        glBindTexture(GL_TEXTURE_2D, TextureFor(mat.texture->image(), mat.texture->wrap == TextureWrap::Repeat, mat.texture->mipmaps,
                                                 mat.texture->anisoLevel));
        glUniform1i(p.U(Uni::HasTex), 1);
      } else {
        glBindTexture(GL_TEXTURE_2D, whiteTex);
        glUniform1i(p.U(Uni::HasTex), 0);
      }
      // A mirrored object (negative scale on an odd number of axes) winds the other way round.
      bool mirrored = glm::determinant(glm::mat3(d.model)) < 0;
      if (mirrored != mirroredFaces) {
        mirroredFaces = mirrored;
        glFrontFace(mirrored ? GL_CCW : GL_CW);
      }
      // Bound this late because MeshFor leaves another vertex array bound when it uploads.
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
      ++applied.drawCalls;
      if (&p == &standard) ++applied.standardDraws;
      else if (&p == &simpleLit) ++applied.simpleLitDraws;
      else if (&p == &unlit) ++applied.unlitDraws;
    }
    // Later passes and the next DrawItems call assume clockwise fronts.
    if (mirroredFaces) glFrontFace(GL_CW);
  }

  // Runs after the opaque items, so the depth test can reject sky pixels that are already covered.
  // Culling is left off; DrawFrame turns it on again for the transparent list.
  void DrawSky(const CameraView& v, const Material& m) {
    FramePhase::Set("render: sky");
    if (!Ready(sky)) return;
    glUseProgram(sky.id);
    glm::mat4 inv = glm::inverse(v.viewProjection);
    glUniformMatrix4fv(sky.U(Uni::InvViewProj), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(sky.U(Uni::Top), 1, glm::value_ptr(glm::vec3(m.GetColor("topColor", glm::vec4(0.25f, 0.45f, 0.85f, 1)))));
    glUniform3fv(sky.U(Uni::Horizon), 1, glm::value_ptr(glm::vec3(m.GetColor("horizonColor", glm::vec4(0.75f, 0.85f, 0.95f, 1)))));
    glUniform3fv(sky.U(Uni::Bottom), 1, glm::value_ptr(glm::vec3(m.GetColor("bottomColor", glm::vec4(0.35f, 0.35f, 0.38f, 1)))));
    // Keeps the exponent above zero, where the gradient would no longer vary with height.
    glUniform1f(sky.U(Uni::Exponent), std::max(0.05f, m.GetFloat("exponent", 0.6f)));
    // The depth buffer is cleared to 1, and with GL_LESS a sky drawn at the far plane would fail
    // against it. The default test is put back below.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++applied.drawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
  }

  // Builds a camera-facing quad per particle on the CPU, in world space, and draws them after the
  // transparent items, with depth tested but not written.
  void DrawParticles(const CameraView& v) {
    if (v.particles.empty() || !Ready(particles)) return;
    FramePhase::Set("render: particles");
    // The columns of the inverse view matrix are the camera's axes in world space; the first two
    // span the plane the quads lie in.
    glm::mat4 camWorld = glm::inverse(v.view);
    glm::vec3 right = glm::normalize(glm::vec3(camWorld[0]));
    glm::vec3 up = glm::normalize(glm::vec3(camWorld[1]));
    glUseProgram(particles.id);
    glUniformMatrix4fv(particles.U(Uni::ViewProj), 1, GL_FALSE, glm::value_ptr(v.viewProjection));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(dynVao);
    // The view lists systems by material: each run of one material is one draw.
    for (size_t first = 0; first < v.particles.size();) {
      // Runs are compared by material pointer, so equal but separate materials are drawn
      // separately.
      const Material* mat = v.particles[first]->material.get();
      size_t end = first;
      while (end < v.particles.size() && v.particles[end]->material.get() == mat) ++end;
      scratch.clear();
      scratchIdx.clear();
      uint32_t base = 0;
      for (size_t k = first; k < end; ++k) {
        const ParticleSystem* ps = v.particles[k];
        glm::mat4 toWorld = ps->SimulationToWorld();
        for (const Particle& p : ps->particles()) {
          glm::vec3 c = glm::vec3(toWorld * glm::vec4(p.position, 1));
          // Half the size, because the corners lie at the centre plus or minus ax and ay.
          float s = ps->SizeOf(p) * 0.5f;
          glm::vec4 col = ps->ColorOf(p);
          ParticleQuad quad = ps->QuadOf(p, right, up);
          glm::vec3 ax = quad.ax, ay = quad.ay;
          col = glm::vec4(glm::vec3(col) * quad.shade, col.a);
          // The piece's cut-out travels in the texture coordinates: u is offset by twice its
          // number (the shader reads it back), so one batch holds dots and paper alike.
          float pieceU = mat && mat->texture ? 0.0f : 2.0f * static_cast<float>(static_cast<int>(p.piece));
          if (ps->renderMode == ParticleRenderMode::Stretched) {
            // The w of 0 leaves out the translation, since a velocity has a direction but no
            // place.
            glm::vec3 vel = glm::vec3(toWorld * glm::vec4(p.velocity, 0));
            float speed = glm::length(vel);
            // A particle almost at rest keeps its ordinary quad, since dividing by a speed near
            // zero gives no usable direction.
            if (speed > 1e-4f) {
              glm::vec3 dir = vel / speed;
              glm::vec3 toCam = glm::normalize(v.eye - c);
              glm::vec3 side = glm::cross(dir, toCam);
              // When the particle flies straight at or away from the camera the cross product
              // vanishes, and normalising it would give NaN corners.
              if (glm::dot(side, side) > 1e-8f) {
                // Half the streak's length. Size 0.2 with lengthScale 2, and speed 5 with
                // velocityScale 0.1, gives (0.4 + 0.5) / 2 = 0.45 to each side.
                float len = (ps->SizeOf(p) * ps->lengthScale + speed * ps->velocityScale) * 0.5f;
                ax = glm::normalize(side) * s;
                ay = dir * len;
              }
            }
          }
          const glm::vec3 corners[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
          // Piece 3 runs from u = 6 to 7 and piece 4 from 8 to 9. Offsets of 1 would make the
          // right edge of one piece equal the left edge of the next.
          const glm::vec2 uvs[4] = {{pieceU, 0}, {pieceU + 1, 0}, {pieceU + 1, 1}, {pieceU, 1}};
          for (int k = 0; k < 4; ++k)
            scratch.insert(scratch.end(), {corners[k].x, corners[k].y, corners[k].z, uvs[k].x, uvs[k].y, col.r, col.g, col.b, col.a});
          scratchIdx.insert(scratchIdx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
          base += 4;
        }
      }
      // Moved on before the test below, or a run without live particles would repeat forever.
      first = end;
      if (scratchIdx.empty()) continue;
      glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
      // New storage for every run lets the driver keep the previous run's data for a draw still
      // pending instead of waiting for it.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(), GL_STREAM_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynEbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchIdx.size() * sizeof(uint32_t)), scratchIdx.data(),
                   GL_STREAM_DRAW);
      glActiveTexture(GL_TEXTURE0);
      bool textured = mat && mat->texture;
      glBindTexture(GL_TEXTURE_2D, textured ? TextureFor(mat->texture->image(), false, true, 1) : whiteTex);
      glUniform1i(particles.U(Uni::HasTex), textured ? 1 : 0);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scratchIdx.size()), GL_UNSIGNED_INT, nullptr);
      ++applied.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // The scene target onto the window: one blit when the sizes match (a multisampled source
  // resolves on the way), else through the single-sample resolve target to scale.
  void Resolve(glm::ivec2 size, glm::ivec2 win) {
    bool msaa = applied.msaaSamples > 0;
    if (msaa && size == win && directResolveOk) {
      // Clears errors left by earlier calls, so that the check after the blit sees only the blit's
      // own.
      if (!directResolveChecked)
        while (glGetError() != GL_NO_ERROR) {
        }
      BlitColor(sceneFbo, 0, size, win);
      if (!directResolveChecked) {
        directResolveChecked = true;
        if (glGetError() != GL_NO_ERROR) {
          Log::Debug("renderer: the driver does not resolve into the window directly; resolving through a copy");
          directResolveOk = false;
          // ApplyQuality then makes the resolve target along with the scene target, because
          // directResolveOk is now false. It stays false for the life of the renderer.
          targetsBuilt = false;  // rebuilt with the resolve target next frame
          return;
        }
      }
      return;
    }
    GLuint src = sceneFbo;
    if (msaa) {
      // GL does not scale while it resolves samples, so the first blit is one to one and the
      // second, from the copy, does the scaling.
      if (!resolveFbo) MakeResolveTarget(size);
      BlitColor(sceneFbo, resolveFbo, size, size);
      src = resolveFbo;
    }
    BlitColor(src, 0, size, win);
  }

  // Nearest filtering copies pixels exactly when sizes match; linear smooths a scaled picture. The
  // read and draw framebuffers are left bound, and DrawFrame binds the window after them.
  static void BlitColor(GLuint from, GLuint to, glm::ivec2 fromSize, glm::ivec2 toSize) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, toSize.x, toSize.y, GL_COLOR_BUFFER_BIT,
                      fromSize == toSize ? GL_NEAREST : GL_LINEAR);
  }

  void MakeResolveTarget(glm::ivec2 size) {
    glGenFramebuffers(1, &resolveFbo);
    glGenRenderbuffers(1, &resolveColor);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Draws straight into the window after the resolve, so text stays sharp at any render scale. The
  // program needs no Ready check, because Init fails without it.
  void DrawUi(const UiDrawList& list, glm::ivec2 win) {
    if (list.commands.empty() || list.vertices.empty()) return;
    FramePhase::Set("render: UI");
    glViewport(0, 0, win.x, win.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(ui.U(Uni::Screen), static_cast<float>(win.x), static_cast<float>(win.y));
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const UiDrawCommand& c : list.commands) {
      // Skips a command that would read past the index buffer: first 90 and count 12 with 100
      // indices reaches 102. The sum is made in size_t so that it cannot wrap in 32 bits.
      if (c.indexCount == 0 || static_cast<size_t>(c.firstIndex) + c.indexCount > list.indices.size()) continue;
      // A negative width means no clipping, while a width of 0 hides the command. glScissor
      // rejects negative sizes, so the height is clamped as well, and it counts y from the bottom
      // of the window.
      if (c.clip.z >= 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(c.clip.x, c.clip.y, std::max(c.clip.z, 0), std::max(c.clip.w, 0));
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glBindTexture(GL_TEXTURE_2D, c.texture ? TextureFor(c.texture, false, false, 1) : whiteTex);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
      ++applied.drawCalls;
    }
    // The scissor also limits clears and blits, so leaving it on would confine the next frame to
    // the last clip rectangle.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
  }
};

GlRenderer::GlRenderer(Engine& engine, Window& window) : Renderer(engine), m(std::make_unique<Impl>(engine, window)) {}

// Defined here, where Impl is a complete type, because the unique_ptr has to delete it.
GlRenderer::~GlRenderer() = default;

// The constructor makes no GL objects; Init does and can fail. In that case r goes out of scope
// and the destructor of Impl frees what was made so far.
Result<std::unique_ptr<GlRenderer>> GlRenderer::Create(Engine& engine, Window& window) {
  std::unique_ptr<GlRenderer> r(new GlRenderer(engine, window));
  Status s = r->m->Init();
  if (!s) return MakeError(s.error());
  Log::Debug("OpenGL renderer: {} ({}), GLSL {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
             reinterpret_cast<const char*>(glGetString(GL_VERSION)),
             reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
  return r;
}

std::string GlRenderer::deviceName() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "OpenGL";
}

int GlRenderer::videoMemoryMB() const { return QueryGlVideoMemoryMB(); }

// Asks GL for the sizes of the resident textures, so dropped mip levels are not counted. The
// binding on unit 0 is put back, but unit 0 stays active.
TextureMemory GlRenderer::textureMemory() const {
  TextureMemory out;
  GLint bound = 0;
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  for (const auto& [image, t] : m->textures) {
    if (!t.id) continue;
    glBindTexture(GL_TEXTURE_2D, t.id);
    GLint maxLevel = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    int64_t bytes = 0;
    for (GLint level = 0; level <= maxLevel; ++level) {
      GLint w = 0, h = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
      if (w <= 0 || h <= 0) break;
      // The 64-bit start keeps large sizes from overflowing. A 256x256 image with its full chain
      // has 87381 texels, so it counts 349524 bytes.
      bytes += int64_t{w} * h * 4;  // every texture is uploaded as RGBA8
    }
    (t.mipmaps ? out.mipmappedBytes : out.otherBytes) += bytes;
    ++out.textures;
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return out;
}

// Asks GL how many targets really have samples, including the window, and restores the bindings it
// changes.
int GlRenderer::MultisampledTargets() const {
  int count = 0;
  GLint bound = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  for (GLuint rb : {m->sceneColor, m->sceneDepth, m->resolveColor}) {
    if (!rb) continue;
    GLint samples = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    count += samples > 0 ? 1 : 0;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
  GLint fbo = 0, windowSamples = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  // GL_SAMPLES describes the bound framebuffer, so the window has to be bound to read its count.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_SAMPLES, &windowSamples);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
  return count + (windowSamples > 0 ? 1 : 0);
}

// Reports what GL holds, not what was asked for: with a mip limit of 1 a 256-wide image shows a
// width of 128. An image without a texture gives the default result.
GlRenderer::UploadedTexture GlRenderer::DescribeTexture(const Image& image) const {
  UploadedTexture out;
  auto it = m->textures.find(&image);
  if (it == m->textures.end() || !it->second.id) return out;
  GLint bound = 0;
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, it->second.id);
  out.resident = true;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &out.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &out.height);
  GLint maxLevel = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
  for (GLint level = 0; level <= maxLevel; ++level) {
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    if (w <= 0) break;
    ++out.levels;
  }
  out.anisotropy = 1;
  if (m->anisoSupported) glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &out.anisotropy);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return out;
}

// Takes effect at the next DrawFrame, when ApplyQuality reads hasAniso and TextureFor updates each
// texture it is asked for.
void GlRenderer::AllowAnisotropyOnSoftwareRasterizer(bool allow) {
  m->hasAniso = m->anisoSupported && (allow || !m->softwareDevice);
}

const GlRenderer::Applied& GlRenderer::applied() const { return m->applied; }

void GlRenderer::DrawFrame(const FrameData& frame) {
  Impl& g = *m;
  ++g.frame;
  g.uploadsThisFrame = 0;
  // Comes before the frame's GL work, so that waiting here limits how far the CPU runs ahead.
  g.WaitForQueuedFrames(quality().maxQueuedFrames);
  g.applied.drawCalls = g.applied.shadowPassDraws = 0;
  g.applied.standardDraws = g.applied.simpleLitDraws = g.applied.unlitDraws = 0;
  FramePhase::Set("render: targets");
  // Must run before sceneSize and the framebuffer names are read, since it may replace them.
  g.ApplyQuality(quality());
  const RenderSettings& rs = renderSettings();
  glm::ivec2 win = g.window.drawableSize();
  glm::ivec2 size = g.applied.sceneSize;
  glFrontFace(GL_CW);  // the engine's meshes wind clockwise seen from the front

  bool first = true;
  for (const CameraView& v : frame.views) {
    if (v.shadows && g.shadowFbo && frame.sun) g.ShadowPass(v);
    FramePhase::Set("render: scene");
    glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);  // 0 (the window) when drawing direct
    glDepthMask(GL_TRUE);
    const Camera& cam = *v.camera;
    bool skybox = cam.clearFlags == CameraClearFlags::Skybox && rs.skybox;
    GLbitfield clear = 0;
    // The first view always clears, whatever its flags, because the target still holds the
    // previous frame. Later views can keep the colour and draw over it.
    if (cam.clearFlags == CameraClearFlags::SolidColor || cam.clearFlags == CameraClearFlags::Skybox || first) {
      glm::vec4 c = cam.backgroundColor;
      glClearColor(c.r, c.g, c.b, 1);
      clear |= GL_COLOR_BUFFER_BIT;
    }
    // Depth and stencil together: clearing depth alone makes drivers keep the stencil bits
    // with a read-modify-write of the whole buffer.
    if (cam.clearFlags != CameraClearFlags::Nothing || first) clear |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // The clear takes the whole target (a covered strip gets the background, not last frame);
    // the view draws into its own part of it, scaled to the scene's resolution.
    glViewport(0, 0, size.x, size.y);
    glClear(clear);
    first = false;
    {
      // The rectangle's y and height add up to the full height in its own units, which sy converts
      // to scene pixels. With y 100, height 980 and a 540-row target, sy is 0.5, so the view
      // starts at row 50 and is 490 high. GL counts rows from the bottom, and the clamp leaves at
      // least one.
      const glm::vec4 r = cam.ViewRect();
      const float sy = static_cast<float>(size.y) / std::max(1.0f, r.y + r.w);
      const int y0 = std::clamp(static_cast<int>(std::lround(r.y * sy)), 0, std::max(0, size.y - 1));
      glViewport(0, y0, size.x, size.y - y0);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // ShadowPass and texture uploads change bindings, so the map is bound to unit 1 for each view
    // and unit 0 is made active again.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, v.shadows ? g.shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
    g.DrawItems(v.opaque, v, frame, rs);
    if (skybox) g.DrawSky(v, *rs.skybox);
    if (!v.transparent.empty()) {
      FramePhase::Set("render: transparent");
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Blended items are tested against the opaque depth but leave none, so one does not hide
      // another behind it. The list's order decides how they layer.
      glDepthMask(GL_FALSE);
      // DrawSky may have turned culling off.
      glEnable(GL_CULL_FACE);
      g.DrawItems(v.transparent, v, frame, rs);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    g.DrawParticles(v);
  }
  if (frame.views.empty()) {
    // No camera: show something rather than last frame's garbage.
    glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
    glViewport(0, 0, size.x, size.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  if (!g.direct) {
    FramePhase::Set("render: resolve");
    g.Resolve(size, win);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  if (frame.ui) g.DrawUi(*frame.ui, win);
  glViewport(0, 0, win.x, win.y);
  glBindVertexArray(0);
  // Overlays start with the window bound, the full viewport and no vertex array of the renderer to
  // disturb.
  RunOverlays();
  // Done after all drawing, when no pointer from MeshFor is in use any more.
  if (g.frame % 120 == 0) g.Sweep();
}

// Reads the back buffer, so it belongs between DrawFrame and Present: after a swap its contents
// are undefined. On failure it returns false, with the size already set in out.
bool GlRenderer::CaptureFrame(Image& out) {
  glm::ivec2 win = m->window.drawableSize();
  out.width = win.x;
  out.height = win.y;
  out.name = "screenshot";
  out.rgba.assign(static_cast<size_t>(win.x) * static_cast<size_t>(win.y) * 4, 0);
  while (glGetError() != GL_NO_ERROR) {
  }  // only the read-back's own errors count below
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, win.x, win.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // GL reads bottom row first; Image rows go from the top.
  size_t row = static_cast<size_t>(win.x) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends towards the middle. With five rows, 0 and 4 change places, then 1
  // and 3, and row 2 stays.
  for (int y = 0; y < win.y / 2; ++y) {
    uint8_t* a = out.rgba.data() + static_cast<size_t>(y) * row;
    uint8_t* b = out.rgba.data() + static_cast<size_t>(win.y - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // Blending also writes the window's alpha, so it is set to opaque to keep the saved image from
  // showing through.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

// Shows the frame first, then does one piece of warm-up: the first call compiles the 3D programs,
// each later one runs a single step until they are used up. The fence goes in last, so it covers
// the warm-up commands too.
void GlRenderer::Present() {
  Impl& g = *m;
  g.window.SwapBuffers();
  if (!g.warmedUp) {
    FramePhase::Set("render: shader warm-up");
    g.WarmUp();
  } else if (g.warmDrawStep < Impl::kWarmDrawSteps) {
    FramePhase::Set("render: shader variant warm-up");
    g.WarmDrawStep();
  }
  // The next frame waits on this fence before it submits (WaitForQueuedFrames).
  g.inFlight.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
}

}  // namespace fw
