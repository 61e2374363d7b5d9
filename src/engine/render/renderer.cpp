/*
 * Turns the enabled cameras, lights, meshes and particle systems of one engine into a culled and
 * sorted view per camera. Render drives a frame: CollectFrame fills m_frame, ComputeStats counts
 * what is in it, DrawFrame draws it, then due screenshots are taken before Present. The views hold
 * raw pointers to components and batches, so a frame's lists are good only while those objects
 * live; their storage is reused by the next frame. The culled count is shared state: Render zeroes
 * it, CollectFrame adds to it and ComputeStats carries it over.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/graphics/ui_draw_list.h"
#include "engine/io/file_io.h"
#include "engine/profiling/frame_phase.h"
#include "engine/profiling/process_clock.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"

namespace fw {
namespace {

using Planes = std::array<glm::vec4, 6>;

// Gribb-Hartmann: the clip-space planes of a view-projection matrix, normalised.
Planes FrustumPlanes(const glm::mat4& m) {
  // glm stores columns, so after the transpose t[i] is row i of the matrix. Each plane is then the
  // w row plus or minus another row, with its normal pointing into the volume.
  glm::mat4 t = glm::transpose(m);
  Planes p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  // Dividing by the normal's length makes plane distances come out in world units; SphereInside
  // compares them directly with a radius.
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

// The sphere is its centre in xyz and its radius in w. It fails only when wholly behind one plane,
// so a sphere near a corner may pass although it is outside; one that touches the volume is not
// rejected.
bool SphereInside(const Planes& planes, const glm::vec4& sphere) {
  for (const auto& p : planes)
    if (glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w < -sphere.w) return false;
  return true;
}

// The & 31 keeps the shift within the 32-bit mask, as a shift of 32 or more is undefined; layer 33
// tests bit 1.
bool LayerVisible(uint32_t mask, const GameObject* go) { return (mask >> (go->layer() & 31)) & 1u; }

// An orthographic box around the part of the view that receives shadows, seen from the sun.
glm::mat4 SunMatrix(const Light& sun, const CameraView& view, const Camera& cam, float shadowDistance) {
  float farD = std::min(shadowDistance, cam.farClipPlane);
  glm::mat4 proj = glm::perspective(glm::radians(glm::clamp(cam.fieldOfView, 1.0f, 179.0f)), cam.ActualAspect(),
                                    std::max(cam.nearClipPlane, 1e-3f), std::max(farD, cam.nearClipPlane + 0.01f));
  // Takes the corners of the clip cube back to world space; the division by w below undoes the
  // perspective.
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
  // With corners 50 from the centre, the radius becomes ceil(61.5) = 62 and a step 7.75. The box
  // is 16 steps wide, so on a 1024-texel map one step is 64 texels.
  float step = radius / 8.0f;
  glm::vec3 dir = glm::normalize(sun.transform().forward());
  // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical sun
  // uses Z instead of Y.
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // A rotation about the world origin, without the camera's position: the grid that the centre
  // snaps to must stay fixed while the camera moves.
  glm::mat4 lightRot = glm::lookAt(glm::vec3(0), dir, up);
  glm::vec3 ls = glm::vec3(lightRot * glm::vec4(centre, 1));
  ls = glm::floor(ls / step) * step;
  centre = glm::vec3(glm::inverse(lightRot) * glm::vec4(ls, 1));
  const float behind = 150;  // casters up-sun of the box still throw shadows into it
  // The eye stands radius + 150 up-sun of the centre, and the far plane at 2 * radius + 150 ends
  // exactly at the far side of the box. With radius 62 that is 212 back and a depth of 274.
  glm::mat4 lightView = glm::lookAt(centre - dir * (radius + behind), centre, up);
  glm::mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2 * radius + behind);
  return lightProj * lightView;
}

}  // namespace

Renderer::Renderer(Engine& engine) : m_engine(engine) {
  // A default QualityState names a level but holds generic values in current; copying the table
  // row makes the two agree.
  m_quality.current = QualitySettings::Levels()[static_cast<size_t>(m_quality.level)];
}

Renderer::~Renderer() = default;

Renderer* Renderer::Find(Engine& engine) { return engine.GetSystem<Renderer>(); }

// The returned id is the only handle for RemoveOverlay; ids count up and are not reused.
int Renderer::AddOverlay(std::function<void()> draw) {
  int id = m_nextOverlay++;
  m_overlays.emplace(id, std::move(draw));
  return id;
}

void Renderer::RemoveOverlay(int id) { m_overlays.erase(id); }

void Renderer::RunOverlays() {
  FramePhase::Set("render: overlays");
  // A callback must not remove its own overlay here: that would destroy the function while it runs
  // and the entry the loop stands on.
  for (auto& [id, draw] : m_overlays) draw();
}

// A time of -1 marks the request as due at the next HandleScreenshots, whatever the game time.
void Renderer::RequestScreenshot(std::string path) { m_screenshots.push_back({std::move(path), -1, false}); }

void Renderer::ScheduleScreenshot(std::string path, double gameSeconds, bool quitAfter) {
  m_screenshots.push_back({std::move(path), std::max(0.0, gameSeconds), quitAfter});
}

// The nearest point and spot lights that reach into the view, up to `limit`; when more reach
// it, the farther chosen ones fade towards the first one left out, so that lights give way
// smoothly as the camera moves along a row of lamps.
void PickLights(CameraView& v, const Planes& planes, float maxDistance, int limit, const Engine& engine,
                std::vector<std::pair<float, const Light*>>& candidates) {
  // Reset before the early return, because views are reused and would otherwise keep last frame's
  // lights.
  v.lightCount = 0;
  if (limit <= 0) return;
  candidates.clear();
  for (const Light* l : RenderRegistry<Light>::Items(engine)) {
    if (l->type == LightType::Directional || !l->isActiveAndEnabled()) continue;
    if (l->range <= 0 || l->intensity <= 0) continue;
    glm::vec3 p = l->transform().position();
    float d = glm::length(p - v.eye);
    if (d - l->range > maxDistance || !SphereInside(planes, glm::vec4(p, l->range))) continue;
    // Half the range is taken off the distance, so wide lights rank as nearer: one 30 away with
    // range 20 scores 20 and beats one 24 away with range 6, which scores 21.
    candidates.emplace_back(std::max(0.0f, d - l->range * 0.5f), l);
  }
  int n = std::min(limit, static_cast<int>(candidates.size()));
  auto byDistance = [](const auto& a, const auto& b) {
    // The serial breaks ties, so lights at equal distance keep their order from frame to frame.
    return a.first != b.first ? a.first < b.first : a.second->serial() < b.second->serial();
  };
  // Sorts one more than will be used: entry n is the first light left out, and its distance sets
  // the fade below.
  std::partial_sort(candidates.begin(), candidates.begin() + std::min(n + 1, static_cast<int>(candidates.size())),
                    candidates.end(), byDistance);
  float cut = static_cast<int>(candidates.size()) > n ? candidates[static_cast<size_t>(n)].first : -1;
  for (int i = 0; i < n; ++i) {
    const auto& [d, l] = candidates[static_cast<size_t>(i)];
    float fade = 1;
    // The fade covers the last quarter before the cut. With cut 20, a light at 15 or nearer keeps
    // full strength, one at 17.5 has half and one at 20 has none, so swapping it for the next
    // light does not show. A negative cut means none was left out.
    if (cut >= 0) fade = glm::clamp((cut - d) / std::max(0.25f * cut, 1e-3f), 0.0f, 1.0f);
    ViewLight& out = v.lights[static_cast<size_t>(v.lightCount++)];
    out.positionRange = glm::vec4(l->transform().position(), l->range);
    glm::vec3 color = glm::vec3(l->color) * l->intensity * fade;
    if (l->type == LightType::Spot) {
      float half = glm::radians(glm::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f);
      out.colorCone = glm::vec4(color, std::cos(half));
      // Full strength reaches to 80% of the half angle: a spotAngle of 60 gives an outer cone of
      // 30 degrees and an inner one of 24, both stored as cosines.
      out.directionInner = glm::vec4(glm::normalize(l->transform().forward()), std::cos(half * 0.8f));
    } else {
      // -2 lies below every cosine, so a cone test against it passes in all directions, as a point
      // light needs.
      out.colorCone = glm::vec4(color, -2.0f);
      out.directionInner = glm::vec4(0, 0, 1, 1);
    }
  }
}

void Renderer::CollectFrame(FrameData& out) {
  out.sun = Light::Sun();
  const QualityState& q = m_quality;
  // Must come before the mesh loop, which skips renderers that are in a static batch, and before
  // the batches themselves are read.
  m_batcher.Update(m_engine);
  std::vector<Camera*>& cams = m_cameras;
  cams.clear();
  for (Camera* c : RenderRegistry<Camera>::Items(m_engine))
    if (c->isActiveAndEnabled()) cams.push_back(c);
  // Lower depth comes first; equal depths fall back to the serial.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->serial() < b->serial();
  });
  Camera* mainCam = Camera::main();
  bool shadowsOn = out.sun && out.sun->shadows != LightShadows::None && q.current.shadows != ShadowQuality::Disable &&
                   q.current.shadowDistance > 0;
  // Views are reused frame to frame: their lists keep their memory.
  out.views.resize(cams.size());
  for (size_t ci = 0; ci < cams.size(); ++ci) {
    Camera* cam = cams[ci];
    CameraView& v = out.views[ci];
    v.opaque.clear();
    v.transparent.clear();
    v.particles.clear();
    v.shadowCasters.clear();
    v.lightViewProjection = glm::mat4(1);
    v.camera = cam;
    v.view = cam->ViewMatrix();
    v.projection = cam->ProjectionMatrix();
    v.viewProjection = v.projection * v.view;
    v.eye = cam->transform().position();
    float maxDistance = std::min(cam->farClipPlane, q.current.drawDistance);
    Planes planes = FrustumPlanes(v.viewProjection);
    // Only the main camera's view gets the sun's shadow map; other views keep the identity matrix
    // and an empty caster list.
    v.shadows = shadowsOn && cam == mainCam;
    Planes lightPlanes{};
    // Casters smaller than a couple of shadow-map texels throw no shadow worth drawing.
    float minCasterRadius = 0;
    if (v.shadows) {
      v.lightViewProjection = SunMatrix(*out.sun, v, *cam, q.current.shadowDistance);
      lightPlanes = FrustumPlanes(v.lightViewProjection);
      float boxRadius = 1.0f / std::max(glm::length(glm::vec3(v.lightViewProjection[0][0], v.lightViewProjection[1][0],
                                                                v.lightViewProjection[2][0])),
                                        1e-6f);
      // The first row of the light matrix has length 1 / box radius, which gives the radius back.
      // The limit is 1.5 texels: a box radius of 62 on a 1024 map gives 1.5 * 124 / 1024, about
      // 0.18 world units.
      minCasterRadius = 1.5f * 2.0f * boxRadius / static_cast<float>(std::max(q.current.shadowResolution, 1));
    }
    // Small props far away: their sphere's share of the view height, against the quality's limit.
    float tanHalfFov = std::tan(glm::radians(glm::clamp(cam->fieldOfView, 1.0f, 179.0f)) * 0.5f);
    float minShare = q.current.smallObjectCullSize;
    for (MeshRenderer* r : RenderRegistry<MeshRenderer>::Items(m_engine)) {
      if (!r->isActiveAndEnabled() || r->inStaticBatch() || !r->ResolvedMesh()) continue;
      if (!LayerVisible(cam->cullingMask, r->gameObject())) continue;
      glm::mat4 model = r->transform().localToWorldMatrix();
      glm::vec4 sphere = r->WorldBoundingSphere(model);
      DrawItem item{r, r->sharedMesh().get(), &r->sharedMesh(), model, glm::length(glm::vec3(sphere) - v.eye)};
      // Tested against the light's box before any camera culling, since an object outside the view
      // can still throw its shadow into it.
      if (v.shadows && r->castShadows && sphere.w >= minCasterRadius && SphereInside(lightPlanes, sphere))
        v.shadowCasters.push_back(item);
      // distance * tanHalfFov is half the view's height at that distance. With a 60 degree field
      // of view and a limit of 0.01, an object 100 away is dropped below a radius of about 0.58. A
      // camera inside the sphere never drops it.
      bool tooSmall = minShare > 0 && item.distance > sphere.w && sphere.w < minShare * item.distance * tanHalfFov;
      if (tooSmall || item.distance - sphere.w > maxDistance || !SphereInside(planes, sphere)) {
        // Counted per camera, so one object can add several to the total.
        ++m_stats.culledObjects;
        continue;
      }
      (r->EffectiveMaterial().transparent ? v.transparent : v.opaque).push_back(item);
    }
    for (const StaticBatcher::Batch& b : m_batcher.batches()) {
      if (!LayerVisible(cam->cullingMask, b.material->gameObject())) continue;
      // The renderer here only lends its material and layer. The identity matrix means the batch
      // mesh needs no transform, and the pointer to b.mesh instead of the renderer's own mesh is
      // how ComputeStats recognises a batch.
      DrawItem item{b.material, b.mesh.get(), &b.mesh, glm::mat4(1), glm::length(glm::vec3(b.sphere) - v.eye)};
      if (v.shadows && b.material->castShadows && b.largestMember >= minCasterRadius && SphereInside(lightPlanes, b.sphere))
        v.shadowCasters.push_back(item);
      // Even its nearest member too small to see: the whole batch goes.
      float nearest = item.distance - b.sphere.w;
      bool tooSmall = minShare > 0 && nearest > 0 && b.largestMember < minShare * nearest * tanHalfFov;
      if (tooSmall || nearest > maxDistance || !SphereInside(planes, b.sphere)) {
        ++m_stats.culledObjects;
        continue;
      }
      v.opaque.push_back(item);
    }
    PickLights(v, planes, maxDistance, std::min(q.current.pixelLightCount, kMaxPixelLights), m_engine, m_lightCandidates);
    // Grouped by shader model first to save state changes, then near to far so that the depth test
    // can reject hidden pixels early.
    std::sort(v.opaque.begin(), v.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
      auto sa = a.renderer->EffectiveMaterial().shader().model(), sb = b.renderer->EffectiveMaterial().shader().model();
      if (sa != sb) return sa < sb;
      if (a.distance != b.distance) return a.distance < b.distance;
      return a.renderer->serial() < b.renderer->serial();
    });
    // Far to near, because blending needs what lies behind to be drawn first.
    std::sort(v.transparent.begin(), v.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.distance != b.distance) return a.distance > b.distance;
      return a.renderer->serial() < b.renderer->serial();
    });
    for (ParticleSystem* p : RenderRegistry<ParticleSystem>::Items(m_engine))
      if (p->isActiveAndEnabled() && p->particleCount() > 0 &&
          LayerVisible(cam->cullingMask, p->gameObject()) &&
          glm::length(p->transform().position() - v.eye) < maxDistance + 50)
        v.particles.push_back(p);
    // By material, so that the backend draws each material's particles in one batch.
    std::sort(v.particles.begin(), v.particles.end(), [](ParticleSystem* a, ParticleSystem* b) {
      // std::less gives a total order even for unrelated pointers, which a plain < does not
      // promise. Systems without a material form a group of their own.
      if (a->material.get() != b->material.get()) return std::less<const Material*>()(a->material.get(), b->material.get());
      return a->serial() < b->serial();
    });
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
    // A batch item points at the batcher's mesh, an ordinary one at its renderer's own.
    for (const DrawItem& d : v.opaque) s.staticBatches += d.sharedMesh != &d.renderer->sharedMesh() ? 1 : 0;
    s.shadowCasters += static_cast<int>(v.shadowCasters.size());
    if (v.camera->clearFlags == CameraClearFlags::Skybox && m_renderSettings.skybox) {
      ++s.drawCalls;
      ++s.triangles;
    }
    const Material* batch = nullptr;
    for (size_t i = 0; i < v.particles.size(); ++i) {
      const ParticleSystem* p = v.particles[i];
      // The i == 0 test is needed because batch starts as null, which is also the value for a
      // system without a material. Materials A, A, B make two draw calls.
      if (i == 0 || p->material.get() != batch) ++s.drawCalls;  // sorted by material: one batch each
      batch = p->material.get();
      s.particles += static_cast<int>(p->particleCount());
      s.triangles += static_cast<int64_t>(p->particleCount()) * 2;
    }
  }
  if (m_frame.ui) {
    s.drawCalls += static_cast<int>(m_frame.ui->commands.size());
    s.triangles += static_cast<int64_t>(m_frame.ui->indices.size() / 3);
  }
  m_stats = s;
  ++m_totals.frames;
  m_totals.drawCalls += static_cast<uint64_t>(s.drawCalls);
  m_totals.triangles += static_cast<uint64_t>(s.triangles);
  m_totals.maxDrawCalls = std::max(m_totals.maxDrawCalls, s.drawCalls);
  m_totals.maxTriangles = std::max(m_totals.maxTriangles, s.triangles);
}

void Renderer::Render() {
  if (CollectsFrames()) {
    FramePhase::Set("render: culling");
    // Has to precede CollectFrame, which only adds to the counter.
    m_stats.culledObjects = 0;
    CollectFrame(m_frame);
    ComputeStats();
    FramePhase::Set("render: drawing");
    DrawFrame(m_frame);
  } else if (!m_frame.views.empty() || m_frame.ui) {
    // Nothing of an earlier frame is kept: its items would point at objects since destroyed.
    m_frame.views.clear();
    m_frame.ui = nullptr;
    m_stats = RenderStats{};
  }
  // Comes after drawing and before Present, so the capture sees the frame just drawn.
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
    // The small tolerance lets a frame count as on time when its summed game time falls short by
    // rounding only.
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
  // One capture serves every request due in this frame.
  bool captured = CaptureFrame(image);
  for (const ScreenshotRequest& r : due) {
    if (!captured) {
      Log::Warning("screenshot {} not taken: the {} renderer draws no picture", r.path, deviceName());
    } else if (Status s = SavePng(image, r.path); !s) {
      Log::Error("screenshot not written: {}", s.error());
    } else {
      Log::Debug("screenshot written to {} ({}x{}, game time {:.2f} s)", r.path, image.width, image.height, now);
    }
    // Quits even when the picture failed, so an unattended run still ends.
    if (r.quitAfter) m_engine.Quit();
  }
}

Status SavePng(const Image& image, const std::string& path) {
  if (image.empty()) return MakeError(fmt::format("{}: the image is empty", path));
  std::error_code ec;
  std::filesystem::path p(path);
  // A bare file name has an empty parent and needs no folder; the error_code overload keeps a
  // failure from throwing.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  // Encoded in memory, then written atomically: a full disk leaves no half-written picture.
  std::string png;
  // The encoder may deliver its output in several pieces, so each call appends.
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // Expects four bytes per pixel and rows packed without padding: a 1920 wide image has a stride
  // of 7680 bytes. A return of 0 means failure.
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    return MakeError(fmt::format("{}: cannot be encoded", path));
  return WriteFileAtomically(path, png);
}

}  // namespace fw
