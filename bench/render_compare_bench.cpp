// The game's renderer against a bare SDL2+GL program drawing the same triangles with the same
// anti-aliasing (1280x720, 4x MSAA resolved into the window in one blit, as quality 2 does):
// 40 lit spheres of about 760 triangles each, about the most a race frame on level 10 draws at
// quality 2. Each reports per frame the wall time, the process's CPU time (on a CPU rasteriser
// such as llvmpipe its drawing threads count too) and the main thread's CPU time; the engine
// case also gives its ratios to the bare program measured earlier in the same run:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/freewheel_bench --benchmark_filter=Compare
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <vector>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "bare_gl.h"
#include "windowed_engine.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_primitives.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/presentation.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSamples = 4;
constexpr int kFrames = 300;
constexpr int kColumns = 8, kRows = 5;
// The bare program holds itself to the same queue depth with fences, so that neither side gains by
// letting more frames pile up.
constexpr int kQueuedFrames = 2;  // the game's maxQueuedFrames

// The clock decides what is measured: CLOCK_MONOTONIC gives wall time, the process clock adds up
// the CPU time of all threads, and the thread clock counts the calling thread alone. Only
// differences between two readings are used.
double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One sample per frame in each list. Add takes seconds and stores milliseconds, so the medians and
// the counters made from them are in milliseconds.
struct FrameCost {
  std::vector<double> wall, process, thread;
  void Add(double w, double p, double t) {
    wall.push_back(w * 1000);
    process.push_back(p * 1000);
    thread.push_back(t * 1000);
  }
};

// Takes its own copy because sorting would disturb the caller's frame order. With an even count it
// returns the upper of the two middle values: for 300 frames that is v[150], the 151st smallest.
// No samples give 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of the bare program, for the engine case's ratios.
struct Baseline {
  // Milliseconds, and all zero until BM_CompareBareGl has run to its end. BM_CompareEngine reads
  // zero as no baseline.
  double wall = 0, process = 0, thread = 0;
} g_bare;

void Report(benchmark::State& state, const FrameCost& c, int64_t triangles) {
  state.counters["wall_ms"] = Median(c.wall);
  state.counters["cpu_ms"] = Median(c.process);
  state.counters["main_thread_cpu_ms"] = Median(c.thread);
  state.counters["triangles"] = static_cast<double>(triangles);
}

// Lays the spheres out in a grid centred on the view axis, 14 units ahead. The integer division
// picks the row: sphere 0 lands at (-8.4, -4.8) and sphere 39, in column 7 of row 4, at (8.4,
// 4.8). Both cases use it, so they cover the same picture.
glm::vec3 SpherePosition(int i) {
  float x = (static_cast<float>(i % kColumns) - (kColumns - 1) * 0.5f) * 2.4f;
  float y = (static_cast<float>(i / kColumns) - (kRows - 1) * 0.5f) * 2.4f;
  return {x, y, 14.0f};
}
constexpr float kSphereScale = 2.2f;

void BM_CompareBareGl(benchmark::State& state) {
  bench::BareGlWindow bare;
  // On a failed open the function leaves before the timed loop and g_bare keeps its zeros, so the
  // engine case then reports no ratios.
  if (!bare.Open(state, kWidth, kHeight)) return;
  SDL_Window* window = bare.window;
  // Without this a swap could wait for the display's refresh, and the wall time would show the
  // refresh rate and not the drawing.
  SDL_GL_SetSwapInterval(0);
  // mat3(M) is enough for the normals because the model matrices hold only a move and a uniform
  // scale. The scale changes a normal's length, which the fragment shader takes out again with
  // normalize.
  GLuint program = bench::CompileProgram(
      "#version 330 core\nlayout(location=0) in vec3 p; layout(location=1) in vec3 n; uniform mat4 VP; uniform mat4 M;"
      " out vec3 vn; void main(){ vn = mat3(M) * n; gl_Position = VP * M * vec4(p, 1); }",
      "#version 330 core\nin vec3 vn; uniform vec3 L; out vec4 o;"
      " void main(){ o = vec4(vec3(0.25) + max(dot(normalize(vn), L), 0.0) * vec3(0.8, 0.75, 0.7), 1); }");
  fw::MeshData sphere = fw::MeshPrimitives::Sphere();
  // Position and normal are interleaved, six floats or 24 bytes a vertex. The stride of 24 and the
  // normal's offset of 12 in the attribute calls below must follow any change here.
  std::vector<float> vertices;
  for (size_t i = 0; i < sphere.positions.size(); ++i)
    vertices.insert(vertices.end(), {sphere.positions[i].x, sphere.positions[i].y, sphere.positions[i].z, sphere.normals[i].x,
                                     sphere.normals[i].y, sphere.normals[i].z});
  GLuint vao = 0, vbo = 0, ebo = 0, fbo = 0, color = 0, depth = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &ebo);
  // The vertex array object remembers this binding, so the frame loop needs to bind only vao
  // before glDrawElements.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sphere.indices.size() * sizeof(uint32_t)), sphere.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // Uses the same sample count and size as the colour buffer, as a framebuffer with attachments of
  // differing sample counts can be incomplete and would not draw.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_DEPTH24_STENCIL8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  GLint vpLoc = glGetUniformLocation(program, "VP"), mLoc = glGetUniformLocation(program, "M"), lLoc = glGetUniformLocation(program, "L");
  glm::mat4 vp = glm::perspective(glm::radians(60.0f), static_cast<float>(kWidth) / kHeight, 0.3f, 500.0f) *
                 glm::lookAt(glm::vec3(0), glm::vec3(0, 0, 14), glm::vec3(0, 1, 0));
  // The matrices are worked out once, before the loop, so the frames measured pay only for
  // uploading them.
  std::vector<glm::mat4> models;
  for (int i = 0; i < kColumns * kRows; ++i)
    models.push_back(glm::scale(glm::translate(glm::mat4(1), SpherePosition(i)), glm::vec3(kSphereScale)));
  const auto indexCount = static_cast<GLsizei>(sphere.indices.size());

  FrameCost cost;
  // Fences of the frames handed to the driver and not yet waited for, oldest first.
  std::deque<GLsync> inFlight;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      // All three clocks start before the events are polled and stop after the fence wait, so a
      // frame's cost includes the swap and any time held back by the queue limit.
      double w0 = Seconds(CLOCK_MONOTONIC), p0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
      SDL_Event e;
      // The events are thrown away; polling keeps the window responsive and its queue from growing
      // over the frames.
      while (SDL_PollEvent(&e)) {
      }
      // The blit that ended the previous frame left the window as the draw target, so the
      // multisampled buffer has to be bound again before the clear.
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glViewport(0, 0, kWidth, kHeight);
      glClearColor(0.4f, 0.6f, 0.9f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glUseProgram(program);
      glUniformMatrix4fv(vpLoc, 1, GL_FALSE, glm::value_ptr(vp));
      glUniform3f(lLoc, 0.4f, 0.7f, -0.6f);
      glBindVertexArray(vao);
      // One uniform upload and one draw call per sphere, 40 a frame, with no instancing.
      for (const glm::mat4& m : models) {
        glUniformMatrix4fv(mLoc, 1, GL_FALSE, glm::value_ptr(m));
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
      }
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // Copying from a multisampled buffer to a single-sampled one resolves the samples. The two
      // rectangles must then be equal in size, so this step cannot also scale the picture.
      glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      SDL_GL_SwapWindow(window);
      inFlight.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
      // The first two frames pass without waiting. The third makes the queue three long and waits
      // for the first, and from then on each frame waits for the one two before it. The wait is
      // limited to one second.
      while (static_cast<int>(inFlight.size()) > kQueuedFrames) {
        // The flush flag sends the fence to the GPU if it is still held in the command buffer;
        // otherwise the wait could run to its limit for a fence that was never submitted.
        glClientWaitSync(inFlight.front(), GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000ull);
        glDeleteSync(inFlight.front());
        inFlight.pop_front();
      }
      cost.Add(Seconds(CLOCK_MONOTONIC) - w0, Seconds(CLOCK_PROCESS_CPUTIME_ID) - p0, Seconds(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
  }
  for (GLsync s : inFlight) glDeleteSync(s);
  // Multiplies in 64 bits before dividing by three: 40 spheres of 2,280 indices would give 30,400
  // triangles.
  Report(state, cost, static_cast<int64_t>(models.size()) * indexCount / 3);
  // Set only after the whole loop, so a baseline is complete whenever it is there at all.
  g_bare = {Median(cost.wall), Median(cost.process), Median(cost.thread)};
  // The GL objects go while their context is still current, hence before the window is closed.
  GLuint rbs[] = {color, depth};
  glDeleteRenderbuffers(2, rbs);
  glDeleteFramebuffers(1, &fbo);
  GLuint bufs[] = {vbo, ebo};
  glDeleteBuffers(2, bufs);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  bare.Close();
}
// A single iteration, because the function runs its 300 frames itself. Registered ahead of the
// engine case, since benchmarks run in order of registration and that one needs g_bare filled.
BENCHMARK(BM_CompareBareGl)->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine at quality 2 (4x MSAA, render scale 1) with the same spheres, lit by a sun whose
// shadows the spheres do not cast, so that it draws the same triangles as the bare program; in
// the Standard shader (sun with specular, soft shadow lookups, fog, local lights) or, with the
// argument 1, in SimpleLit (no specular).
void BM_CompareEngine(benchmark::State& state) {
  if (!bench::HaveDisplay(state)) return;
  fw::Engine engine(bench::WindowedEngineSettings());
  fw::PresentationSettings p = bench::FixedWindow(kWidth, kHeight, 2);
  if (fw::Status s = fw::AddPresentation(engine, p); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  fw::QualitySettings::SetVSyncCount(0);
  // Set from the constant the bare program uses, so the two sample counts stay equal even if the
  // quality level's own value changes.
  fw::QualitySettings::SetAntiAliasing(kSamples);
  fw::World& world = engine.world();
  auto* cam = world.CreateObject("Camera")->AddComponent<fw::Camera>();
  // The same 60 degrees as the bare program's projection; a different angle would change how many
  // pixels the spheres cover.
  cam->fieldOfView = 60;
  cam->clearFlags = fw::CameraClearFlags::SolidColor;
  fw::GameObject* sun = world.CreateObject("Sun");
  sun->transform().SetEulerAngles({40, 30, 0});
  sun->AddComponent<fw::Light>();
  // One mesh and one material are shared by all 40 spheres, so the renderer sees equal state from
  // object to object.
  auto mesh = std::make_shared<fw::Mesh>(fw::MeshPrimitives::Sphere(), "bench sphere");
  auto material = std::make_shared<fw::Material>("Lit", state.range(0) ? fw::Shader::Find("SimpleLit") : &fw::Shader::Standard());
  for (int i = 0; i < kColumns * kRows; ++i) {
    fw::GameObject* o = world.CreateObject("Sphere");
    o->transform().SetPosition(SpherePosition(i));
    o->transform().SetLocalScale(glm::vec3(kSphereScale));
    auto* r = o->AddComponent<fw::MeshRenderer>();
    r->SetMesh(mesh);
    r->SetMaterial(material);
    r->castShadows = false;
  }
  // Past the splash-time warm-up, so that the frames measured compile nothing.
  engine.RunFrames(60);

  FrameCost cost;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      double w0 = Seconds(CLOCK_MONOTONIC), p0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
      engine.Frame();
      cost.Add(Seconds(CLOCK_MONOTONIC) - w0, Seconds(CLOCK_PROCESS_CPUTIME_ID) - p0, Seconds(CLOCK_THREAD_CPUTIME_ID) - t0);
    }
  }
  const fw::Renderer& renderer = *fw::GetRenderer(engine);
  Report(state, cost, renderer.stats().triangles);
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  // Guards the divisions when a filter left the bare case out or its window did not open. A ratio
  // of 1.5 means the engine took half as much again as the bare program.
  if (g_bare.process > 0) {
    state.counters["cpu_vs_bare"] = Median(cost.process) / g_bare.process;
    state.counters["main_thread_vs_bare"] = Median(cost.thread) / g_bare.thread;
    state.counters["wall_vs_bare"] = Median(cost.wall) / g_bare.wall;
  }
}
// Both shader variants are compared with the same baseline, measured once.
BENCHMARK(BM_CompareEngine)->Arg(0)->Arg(1)->ArgName("simple_lit")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
