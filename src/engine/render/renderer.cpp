#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/profiling/frame_phase.h"
#include "engine/profiling/process_clock.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/ui/ui_draw_list.h"

namespace fw {
namespace {

using Planes = std::array<glm::vec4, 6>;

// Gribb-Hartmann: the clip-space planes of a view-projection matrix, normalised.
Planes FrustumPlanes(const glm::mat4& m) {
  glm::mat4 t = glm::transpose(m);
  Planes p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

bool SphereInside(const Planes& planes, const glm::vec4& sphere) {
  for (const auto& p : planes)
    if (glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w < -sphere.w) return false;
  return true;
}

bool LayerVisible(uint32_t mask, const GameObject* go) { return (mask >> (go->layer() & 31)) & 1u; }

// An orthographic box around the part of the view that receives shadows, seen from the sun.
glm::mat4 SunMatrix(const Light& sun, const CameraView& view, const Camera& cam, float shadowDistance) {
  float farD = std::min(shadowDistance, cam.farClipPlane);
  glm::mat4 proj = glm::perspective(glm::radians(glm::clamp(cam.fieldOfView, 1.0f, 179.0f)), cam.ActualAspect(),
                                    std::max(cam.nearClipPlane, 1e-3f), std::max(farD, cam.nearClipPlane + 0.01f));
  glm::mat4 inv = glm::inverse(proj * view.view);
  glm::vec3 corners[8];
  glm::vec3 centre(0);
  for (int i = 0; i < 8; ++i) {
    glm::vec4 ndc((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f, 1);
    glm::vec4 w = inv * ndc;
    corners[i] = glm::vec3(w) / w.w;
    centre += corners[i] / 8.0f;
  }
  float radius = 0;
  for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
  // The box's centre moves in steps of an eighth of its size, so that the shadow map stays
  // valid (and is not re-rendered) while the camera moves within a step; the box grows by the
  // margin a step can leave uncovered (r' = r + 1.5 r'/8). A step is a whole number of
  // texels, so edges do not shimmer either.
  radius = std::ceil(radius * 16.0f / 13.0f);
  float step = radius / 8.0f;
  glm::vec3 dir = glm::normalize(sun.transform().forward());
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 lightRot = glm::lookAt(glm::vec3(0), dir, up);
  glm::vec3 ls = glm::vec3(lightRot * glm::vec4(centre, 1));
  ls = glm::floor(ls / step) * step;
  centre = glm::vec3(glm::inverse(lightRot) * glm::vec4(ls, 1));
  const float behind = 150;  // casters up-sun of the box still throw shadows into it
  glm::mat4 lightView = glm::lookAt(centre - dir * (radius + behind), centre, up);
  glm::mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2 * radius + behind);
  return lightProj * lightView;
}

}  // namespace

Renderer::Renderer(Engine& engine) : m_engine(engine) {
  m_quality.current = QualitySettings::Levels()[static_cast<size_t>(m_quality.level)];
}

Renderer::~Renderer() = default;

Renderer* Renderer::Find(Engine& engine) { return engine.GetSystem<Renderer>(); }

int Renderer::AddOverlay(std::function<void()> draw) {
  int id = m_nextOverlay++;
  m_overlays.emplace(id, std::move(draw));
  return id;
}

void Renderer::RemoveOverlay(int id) { m_overlays.erase(id); }

void Renderer::RunOverlays() {
  FramePhase::Set("render: overlays");
  for (auto& [id, draw] : m_overlays) draw();
}

void Renderer::RequestScreenshot(std::string path) { m_screenshots.push_back({std::move(path), -1, false}); }

void Renderer::ScheduleScreenshot(std::string path, double gameSeconds, bool quitAfter) {
  m_screenshots.push_back({std::move(path), std::max(0.0, gameSeconds), quitAfter});
}

void Renderer::CollectFrame(FrameData& out) {
  out.views.clear();
  out.sun = Light::Sun();
  const QualityState& q = m_quality;
  std::vector<Camera*> cams;
  for (Camera* c : RenderRegistry<Camera>::Items())
    if (&c->engine() == &m_engine && c->isActiveAndEnabled()) cams.push_back(c);
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->serial() < b->serial();
  });
  Camera* mainCam = Camera::main();
  bool shadowsOn = out.sun && out.sun->shadows != LightShadows::None && q.current.shadows != ShadowQuality::Disable &&
                   q.current.shadowDistance > 0;
  for (Camera* cam : cams) {
    CameraView v;
    v.camera = cam;
    v.view = cam->ViewMatrix();
    v.projection = cam->ProjectionMatrix();
    v.viewProjection = v.projection * v.view;
    v.eye = cam->transform().position();
    float maxDistance = std::min(cam->farClipPlane, q.current.drawDistance);
    Planes planes = FrustumPlanes(v.viewProjection);
    v.shadows = shadowsOn && cam == mainCam;
    Planes lightPlanes{};
    if (v.shadows) {
      v.lightViewProjection = SunMatrix(*out.sun, v, *cam, q.current.shadowDistance);
      lightPlanes = FrustumPlanes(v.lightViewProjection);
    }
    for (MeshRenderer* r : RenderRegistry<MeshRenderer>::Items()) {
      if (&r->engine() != &m_engine || !r->isActiveAndEnabled() || !r->ResolvedMesh()) continue;
      if (!LayerVisible(cam->cullingMask, r->gameObject())) continue;
      glm::vec4 sphere = r->WorldBoundingSphere();
      DrawItem item{r, r->sharedMesh().get(), r->transform().localToWorldMatrix(), glm::length(glm::vec3(sphere) - v.eye)};
      if (v.shadows && r->castShadows && SphereInside(lightPlanes, sphere)) v.shadowCasters.push_back(item);
      if (item.distance - sphere.w > maxDistance || !SphereInside(planes, sphere)) {
        ++m_stats.culledObjects;
        continue;
      }
      (r->EffectiveMaterial().transparent ? v.transparent : v.opaque).push_back(item);
    }
    std::sort(v.opaque.begin(), v.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
      auto sa = a.renderer->EffectiveMaterial().shader().model(), sb = b.renderer->EffectiveMaterial().shader().model();
      if (sa != sb) return sa < sb;
      if (a.distance != b.distance) return a.distance < b.distance;
      return a.renderer->serial() < b.renderer->serial();
    });
    std::sort(v.transparent.begin(), v.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.distance != b.distance) return a.distance > b.distance;
      return a.renderer->serial() < b.renderer->serial();
    });
    for (ParticleSystem* p : RenderRegistry<ParticleSystem>::Items())
      if (&p->engine() == &m_engine && p->isActiveAndEnabled() && p->particleCount() > 0 &&
          LayerVisible(cam->cullingMask, p->gameObject()) &&
          glm::length(p->transform().position() - v.eye) < maxDistance + 50)
        v.particles.push_back(p);
    std::sort(v.particles.begin(), v.particles.end(), [](ParticleSystem* a, ParticleSystem* b) { return a->serial() < b->serial(); });
    out.views.push_back(std::move(v));
  }
  out.ui = m_uiProvider ? m_uiProvider() : m_uiList;
}

void Renderer::ComputeStats() {
  RenderStats s;
  s.culledObjects = m_stats.culledObjects;
  s.cameras = static_cast<int>(m_frame.views.size());
  for (const CameraView& v : m_frame.views) {
    for (const auto* list : {&v.opaque, &v.transparent, &v.shadowCasters})
      for (const DrawItem& d : *list) {
        ++s.drawCalls;
        s.triangles += static_cast<int64_t>(d.mesh->triangleCount());
      }
    s.visibleObjects += static_cast<int>(v.opaque.size() + v.transparent.size());
    s.shadowCasters += static_cast<int>(v.shadowCasters.size());
    if (v.camera->clearFlags == CameraClearFlags::Skybox && m_renderSettings.skybox) {
      ++s.drawCalls;
      ++s.triangles;
    }
    std::set<const Material*> batches;
    for (const ParticleSystem* p : v.particles) {
      batches.insert(p->material.get());
      s.particles += static_cast<int>(p->particleCount());
      s.triangles += static_cast<int64_t>(p->particleCount()) * 2;
    }
    s.drawCalls += static_cast<int>(batches.size());
  }
  if (m_frame.ui) {
    s.drawCalls += static_cast<int>(m_frame.ui->commands.size());
    s.triangles += static_cast<int64_t>(m_frame.ui->indices.size() / 3);
  }
  m_stats = s;
}

void Renderer::Render() {
  FramePhase::Set("render: culling");
  m_stats.culledObjects = 0;
  CollectFrame(m_frame);
  ComputeStats();
  FramePhase::Set("render: drawing");
  DrawFrame(m_frame);
  HandleScreenshots();
  FramePhase::Set("render: present");
  Present();
  ++m_framesPresented;
  if (m_firstPresent < 0) {
    m_firstPresent = ProcessUptimeSeconds();
    Log::Debug("first frame presented {:.3f} s after start ({})", m_firstPresent, deviceName());
  }
  FramePhase::Set("after render");
}

void Renderer::HandleScreenshots() {
  if (m_screenshots.empty()) return;
  double now = m_engine.time().time;
  std::vector<ScreenshotRequest> due;
  for (auto it = m_screenshots.begin(); it != m_screenshots.end();) {
    if (it->at < 0 || now + 1e-9 >= it->at) {
      due.push_back(*it);
      it = m_screenshots.erase(it);
    } else {
      ++it;
    }
  }
  if (due.empty()) return;
  FramePhase::Set("render: screenshot");
  Image image;
  bool captured = CaptureFrame(image);
  for (const ScreenshotRequest& r : due) {
    if (!captured) {
      Log::Warning("screenshot {} not taken: the {} renderer draws no picture", r.path, deviceName());
    } else if (Status s = SavePng(image, r.path); !s) {
      Log::Error("screenshot not written: {}", s.error());
    } else {
      Log::Debug("screenshot written to {} ({}x{}, game time {:.2f} s)", r.path, image.width, image.height, now);
    }
    if (r.quitAfter) m_engine.Quit();
  }
}

Status SavePng(const Image& image, const std::string& path) {
  if (image.empty()) return MakeError(fmt::format("{}: the image is empty", path));
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  // Encoded in memory, then written atomically: a full disk leaves no half-written picture.
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    return MakeError(fmt::format("{}: cannot be encoded", path));
  return WriteFileAtomically(path, png);
}

}  // namespace fw
