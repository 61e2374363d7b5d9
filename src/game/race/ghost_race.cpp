#include "game/race/ghost_race.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline_computer.h"
#include "game/frontend/ghost_switch.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"
#include "game/race/race_session.h"
#include "game/riding/forward_character_mover.h"

void GhostRace::Describe(fw::TypeBuilder<GhostRace>& t) {
  t.Field("riderPrefab", &GhostRace::riderPrefab)
      .Field("opacity", &GhostRace::opacity, fw::Between(0, 1))
      .Field("fadeNear", &GhostRace::fadeNear, fw::AtLeast(0))
      .Field("fadeFar", &GhostRace::fadeFar, fw::AtLeast(0))
      .Field("leanScale", &GhostRace::leanScale, fw::Between(0, 4))
      // After the mover, so a physics step records where that step put the bicycle.
      .ExecutionOrder(50);
}
FW_REGISTER_COMPONENT(GhostRace)

namespace {

void SetLayerDeep(fw::GameObject& go, int layer) {
  go.SetLayer(layer);
  fw::Transform& t = go.transform();
  for (size_t i = 0; i < t.childCount(); ++i) SetLayerDeep(*t.GetChild(i)->gameObject(), layer);
}

}  // namespace

void GhostRace::Awake() {
  if (!instance) instance = this;
  // Nothing of the ghost collides, and its layer is kept out of every contact all the same.
  for (int layer = 0; layer < 32; ++layer) fw::Physics::IgnoreLayerCollision(kGhostLayer, layer, true);
}

void GhostRace::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

GhostPose GhostRace::PlayerPose() const {
  GhostPose p;
  Dunmere::ForwardCharacterMover* mover = GameManager::PlayerMover();
  if (!mover) return p;
  p.position = mover->transform().position();
  p.rotation = mover->transform().rotation();
  if (fw::GameObject* rig = mover->tiltTarget.Get()) p.lean = glm::degrees(glm::roll(rig->transform().localRotation()));
  return p;
}

void GhostRace::AppendSample(const GhostPose& pose) {
  if (m_recording.samples.size() + 1 >= GhostRun::kMaxSamples) {
    if (!m_overflowed) fw::Log::Warning("ghost: the race runs past {} samples; this run is not kept", GhostRun::kMaxSamples);
    m_overflowed = true;
    return;
  }
  m_recording.samples.push_back(pose);
}

void GhostRace::FixedUpdate() {
  double start = RaceSession::startTime();
  if (start < 0 || m_finished || m_overflowed) return;
  // Race time of this physics step: the samples fall on a grid of game time, so a run records
  // the same poses however the frames fell on the machine that rode it.
  double now = time().fixedTime - start;
  GhostPose pose = PlayerPose();
  if (m_lastTime < 0) {
    // The first step after the tap: the bicycle stood where it is now.
    m_last = pose;
    m_lastTime = 0;
  }
  for (;;) {
    double due = static_cast<double>(m_recording.samples.size()) / GhostRun::kSampleHz;
    if (due > now || m_overflowed) break;
    float k = now > m_lastTime ? static_cast<float>(std::clamp((due - m_lastTime) / (now - m_lastTime), 0.0, 1.0)) : 1.0f;
    AppendSample(GhostPose::Mix(m_last, pose, k));
  }
  m_last = pose;
  m_lastTime = now;
}

void GhostRace::Prepare() {
  GameManager* gm = GameManager::instance.Get();
  LevelData* data = gm ? gm->levelData.Get() : nullptr;
  if (!data || !data->splineComputer || gm->loadedLevelNumber() <= 0) return;
  m_prepared = true;
  m_recording.level = gm->loadedLevelNumber();
  m_recording.trackLength = static_cast<float>(data->splineComputer->CalculateLength());
  m_best = GhostStore::Load(engine(), m_recording.level, m_recording.trackLength);
  // Built with the level, shown from the tap to start if the switch is on then: the menu's
  // settings may flip it in between.
  if (m_best) SpawnGhost();
}

void GhostRace::SpawnGhost() {
  auto spawned = engine().scenes().loader().InstantiatePrefab(riderPrefab);
  if (!spawned) {
    fw::Log::Error("ghost rider {}: {}; riding without a ghost", riderPrefab, spawned.error());
    return;
  }
  fw::GameObject* ghost = spawned.value();
  m_ghost = ghost;
  SetLayerDeep(*ghost, kGhostLayer);
  if (ghost->transform().childCount() > 0) m_lean = ghost->transform().GetChild(0)->gameObject();
  // One material of its own, so the fade near the camera does not touch the shared asset.
  auto renderers = ghost->GetComponentsInChildren<fw::MeshRenderer>(true);
  if (!renderers.empty()) m_material = std::make_shared<fw::Material>(renderers.front()->EffectiveMaterial());
  for (fw::MeshRenderer* r : renderers) {
    r->SetMaterial(m_material);
    r->castShadows = false;
  }
  ghost->SetActive(false);
  fw::Log::Debug("ghost: riding against level {}'s best, {:.2f} s", m_best->level, m_best->finishSeconds);
}

void GhostRace::Update() {
  if (!m_prepared) Prepare();
  fw::GameObject* ghost = m_ghost.Get();
  if (!ghost || !m_best) return;
  double start = RaceSession::startTime();
  if (start < 0) return;
  if (!m_decided) {
    m_decided = true;
    if (!GhostSwitch::On(engine().prefs())) {
      fw::Log::Debug("ghost: switched off in the settings");
      engine().world().Destroy(ghost);
      return;
    }
  }
  Place(time().time - start);
}

void GhostRace::Place(double raceSeconds) {
  fw::GameObject* ghost = m_ghost.Get();
  GhostPose pose = m_best->PoseAt(raceSeconds);
  ghost->transform().SetPosition(pose.position);
  ghost->transform().SetRotation(pose.rotation);
  if (fw::GameObject* lean = m_lean.Get()) lean->transform().SetLocalEulerAngles(glm::vec3(0, 0, pose.lean * leanScale));
  // At the start the ghost stands where the camera is: it fades in as it draws away.
  float fade = 1.0f;
  if (fw::Camera* cam = fw::Camera::main()) {
    float d = glm::distance(cam->transform().position(), pose.position);
    float span = std::max(fadeFar - fadeNear, 1e-3f);
    fade = std::clamp((d - fadeNear) / span, 0.0f, 1.0f);
    fade = fade * fade * (3 - 2 * fade);
  }
  if (m_material) {
    m_material->color.a = opacity * fade;
    m_material->Touch();
  }
  bool show = fade > 0.01f;
  if (show != ghost->activeSelf()) ghost->SetActive(show);
  m_shown = true;
}

bool GhostRace::riding() const { return m_shown && m_ghost.Get() != nullptr; }

glm::vec3 GhostRace::ghostPosition() const {
  if (fw::GameObject* ghost = m_ghost.Get()) return ghost->transform().position();
  return glm::vec3(0);
}

void GhostRace::RaceFinished(double raceSeconds) {
  if (m_finished) return;
  m_finished = true;
  if (!m_prepared) Prepare();
  if (!m_prepared || m_overflowed || !(raceSeconds > 0) || m_recording.samples.empty()) return;
  // The grid up to the finish, then the finish itself.
  GhostPose pose = PlayerPose();
  while (static_cast<double>(m_recording.samples.size()) / GhostRun::kSampleHz <= raceSeconds && !m_overflowed) AppendSample(pose);
  AppendSample(pose);
  if (m_overflowed) return;
  m_recording.finishSeconds = raceSeconds;
  if (m_best && !(raceSeconds < m_best->finishSeconds)) {
    fw::Log::Debug("ghost: {:.2f} s does not beat the kept {:.2f} s", raceSeconds, m_best->finishSeconds);
    return;
  }
  if (fw::Status s = GhostStore::Save(engine(), m_recording); !s) {
    fw::Log::Error("ghost of level {} not kept: {}", m_recording.level, s.error());
    return;
  }
  fw::Log::Debug("ghost: level {}'s best run kept, {:.2f} s", m_recording.level, raceSeconds);
}
