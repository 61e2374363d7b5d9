// Long stalls of a frame on a CPU rasteriser: a camera skims a large textured ground at grazing
// heights (the view that made Mesa's llvmpipe spend seconds in one frame when anisotropic
// filtering was on, worst with 4x MSAA). Each case reports its worst frame and how many frames
// took over 500 ms; run it repeatedly to see how often a stall shows:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/freewheel_bench
//     --benchmark_filter=Grazing --benchmark_repetitions=5
// BM_GrazingBareGl is the bare SDL2+GL program (same MSAA, blits and texture) with the
// anisotropy as its argument; BM_GrazingEngine is the game's renderer at quality 1 and 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "bare_gl.h"
#include "windowed_engine.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"

namespace {

// Frames per benchmark iteration; each case loops over them itself and is registered with one
// iteration.
constexpr int kFrames = 240;
constexpr int kWidth = 1280, kHeight = 720;

// Height above the ground, pitch and yaw of frame i: low passes that rise and dip.
struct Pose {
  // The height is in world units and the angles in radians, which the engine case turns into
  // degrees for its transform.
  float height, pitch, yaw;
};
// Depends on the frame number alone, so both cases fly the same path. The height swings between
// 0.02 and 1.02 about every 90 frames: frame 0 is at 0.52 and frame 67 close to the lowest point.
// The yaw covers nearly half a turn in 240 frames, so the texture is seen from many directions.
Pose GrazingPose(int i) {
  return {0.02f + 0.5f * (1 + std::sin(i * 0.07f)), 0.02f * std::sin(i * 0.11f), i * 0.013f};
}

// Returns tightly packed RGBA rows, size * size * 4 bytes, which is 262,144 for the 256 used here.
// Both cases take their texture from it.
std::vector<uint8_t> Checker(int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      // Squares of 8 pixels: (0, 0) gives 0 ^ 0 and is dark, (8, 0) gives 1 ^ 0 and is light, (8,
      // 8) gives 1 ^ 1 and is dark again.
      bool on = ((x / 8) ^ (y / 8)) & 1;
      // Dark squares carry a gradient that repeats every 64 pixels. Its highest value is 40 + 63 =
      // 103, so the cast to a byte loses nothing.
      p[0] = static_cast<uint8_t>(on ? 220 : 40 + x % 64);
      p[1] = static_cast<uint8_t>(on ? 200 : 90);
      p[2] = static_cast<uint8_t>(on ? 160 : 30 + y % 64);
      p[3] = 255;
    }
  return px;
}

// Sorts a copy for the median and the worst frame. With no samples it adds no counters, which also
// keeps back() off an empty vector.
void Report(benchmark::State& state, const std::vector<double>& ms) {
  if (ms.empty()) return;
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_ms"] = sorted[sorted.size() / 2];
  state.counters["worst_ms"] = sorted.back();
  // A frame of exactly 500 ms is not counted.
  state.counters["frames_over_500ms"] =
      static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 500; }));
}

void BM_GrazingBareGl(benchmark::State& state) {
  const float aniso = static_cast<float>(state.range(0));
  const int samples = 4;
  bench::BareGlWindow bare;
  if (!bare.Open(state, kWidth, kHeight)) return;
  SDL_Window* window = bare.window;
  // The factor of 40 repeats the checker 40 times across the 200-unit ground, 5 units a repeat,
  // and equals the tiling of the engine case's material.
  GLuint program = bench::CompileProgram(
      "#version 330 core\nlayout(location=0) in vec3 p; layout(location=1) in vec2 uv; uniform mat4 M; out vec2 v;"
      " void main(){ v = uv * 40.0; gl_Position = M * vec4(p, 1); }",
      "#version 330 core\nin vec2 v; uniform sampler2D t; out vec4 o; void main(){ o = texture(t, v); }");
  // Four corners of three position floats and two texture coordinates, 20 bytes each; the
  // attribute calls below use that stride and start the coordinates at byte 12.
  const float quad[] = {-100, 0, -100, 0, 0, 100, 0, -100, 1, 0, 100, 0, 100, 1, 1, -100, 0, 100, 0, 1};
  const unsigned indices[] = {0, 1, 2, 0, 2, 3};
  GLuint vao = 0, vbo = 0, ebo = 0, tex = 0, fbo = 0, color = 0, depth = 0, resolveFbo = 0, resolveColor = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glGenBuffers(1, &ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
  std::vector<uint8_t> px = Checker(256);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // Has to follow the upload of level 0, from which the smaller levels are made. The mipmapped
  // filter set next needs the full chain, or the texture would count as incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // An argument of 1 leaves the texture at GL's default of no anisotropy, so that case makes no
  // use of the extension.
  if (aniso > 1) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  // A second, single-sampled buffer takes the resolved picture before it goes to the window. It is
  // only ever a blit target and source, so it needs no depth.
  glGenFramebuffers(1, &resolveFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
  glGenRenderbuffers(1, &resolveColor);
  glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
  GLint mvp = glGetUniformLocation(program, "M");

  std::vector<double> ms;
  // Lives outside the benchmark loop, so a further iteration would carry on along the path and not
  // start it again.
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i, ++frame) {
      auto t0 = std::chrono::steady_clock::now();
      Pose pose = GrazingPose(frame);
      float cy = std::cos(pose.yaw), sy = std::sin(pose.yaw), cp = std::cos(pose.pitch), sp = std::sin(pose.pitch);
      // f is the cotangent of half the vertical field of view: 0.5 radians each way, about 57
      // degrees in all, gives 1.83.
      float f = 1.0f / std::tan(0.5f), aspect = static_cast<float>(kWidth) / kHeight, n = 0.1f, far = 500.0f;
      // Both matrices are written column by column, as GL reads them. The last column of the view
      // is the camera's height, negated and turned by the pitch; with pitch and yaw at zero the
      // matrix only lowers the world by the height.
      const float view[16] = {cy, sy * sp, -sy * cp, 0, 0, cp, sp, 0, sy, -cy * sp, cy * cp, 0, 0, -pose.height * cp, -pose.height * sp, 1};
      const float proj[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), -1, 0, 0, 2 * far * n / (n - far), 0};
      float m[16];
      // Computes proj * view, so a point goes through the view first. Element r of column c is row
      // r of the projection times column c of the view; swapping the factors would give a
      // different picture.
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
          float sum = 0;
          for (int k = 0; k < 4; ++k) sum += proj[k * 4 + r] * view[c * 4 + k];
          m[c * 4 + r] = sum;
        }
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glViewport(0, 0, kWidth, kHeight);
      glClearColor(0.2f, 0.3f, 0.4f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      glUseProgram(program);
      glUniformMatrix4fv(mvp, 1, GL_FALSE, m);
      glBindVertexArray(vao);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
      // The first blit resolves the samples at equal size and the second copies the plain result
      // to the window, so each frame pays for two full-screen copies.
      glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      SDL_GL_SwapWindow(window);
      // Waits until the drawing is done, so that a stall is charged to the frame that caused it
      // and not to a later one.
      glFinish();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  Report(state, ms);
  // Deleted before Close, while the context that owns these objects is current.
  GLuint rbs[] = {color, depth, resolveColor};
  glDeleteRenderbuffers(3, rbs);
  GLuint fbos[] = {fbo, resolveFbo};
  glDeleteFramebuffers(2, fbos);
  glDeleteTextures(1, &tex);
  GLuint bufs[] = {vbo, ebo};
  glDeleteBuffers(2, bufs);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  bare.Close();
}
// The plain and the 16x anisotropic run differ in nothing but the texture parameter.
BENCHMARK(BM_GrazingBareGl)->Arg(1)->Arg(16)->ArgName("anisotropy")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GrazingEngine(benchmark::State& state) {
  if (!bench::HaveDisplay(state)) return;
  fw::Engine engine(bench::WindowedEngineSettings());
  // The argument is the quality level; window size and frame path stay the same between the two
  // runs.
  fw::PresentationSettings p = bench::FixedWindow(kWidth, kHeight, static_cast<int>(state.range(0)));
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  fw::QualitySettings::SetVSyncCount(0);
  // Together with the texture's anisoLevel of 16 below, this asks for the filtering that the 16x
  // bare case uses.
  fw::QualitySettings::SetAnisotropicFiltering(fw::AnisotropicFiltering::ForceEnable);
  fw::World& world = engine.world();
  fw::GameObject* cam = world.CreateObject("Camera");
  // The same far distance as the bare program's projection.
  cam->AddComponent<fw::Camera>()->farClipPlane = 500;
  fw::GameObject* sun = world.CreateObject("Sun");
  sun->transform().SetEulerAngles({40, 30, 0});
  sun->AddComponent<fw::Light>();
  fw::GameObject* ground = world.CreateObject("Ground");
  ground->transform().SetLocalScale({200, 1, 200});
  auto* r = ground->AddComponent<fw::MeshRenderer>();
  r->mesh = "Plane";
  r->castShadows = false;
  auto material = std::make_shared<fw::Material>("Checker", &fw::Shader::Standard());
  auto image = std::make_shared<fw::Image>();
  // Must agree with the size passed to Checker, since the pixel buffer carries no dimensions of
  // its own.
  image->width = image->height = 256;
  image->rgba = Checker(256);
  image->name = "checker";
  material->texture = std::make_shared<fw::Texture>(image);
  material->texture->anisoLevel = 16;
  material->tiling = {40, 40};
  r->SetMaterial(material);

  // No frames are run ahead of the measurement, so whatever the engine sets up on first use counts
  // too and can turn up as the worst frame.
  std::vector<double> ms;
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i, ++frame) {
      Pose pose = GrazingPose(frame);
      // The camera is placed before the clock starts, so the time covers engine.Frame() alone.
      cam->transform().SetPosition({0, pose.height, 0});
      cam->transform().SetEulerAngles({-glm::degrees(pose.pitch), glm::degrees(pose.yaw), 0});
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  Report(state, ms);
}
BENCHMARK(BM_GrazingEngine)->Arg(1)->Arg(2)->ArgName("quality")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
