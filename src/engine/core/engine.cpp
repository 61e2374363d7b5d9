#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_store.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/run_statics.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"

namespace fw {
namespace {
Engine* g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

// The effects' stream is derived from the same seed, so that it too repeats with --seed.
Engine::Engine(EngineSettings settings)
    : m_settings(std::move(settings)), m_random(m_settings.seed), m_effectsRandom(m_settings.seed ^ 0x9e3779b97f4a7c15ull) {
  // Before anything of this run can read them.
  RunStatics::ResetAll();
  m_previous = g_current;
  g_current = this;
  if (m_settings.manualFrameSeconds > 0)
    m_clock = std::make_unique<ManualClock>(m_settings.manualFrameSeconds);
  else
    m_clock = std::make_unique<RealClock>();
  m_routines = std::make_unique<RoutineScheduler>(m_time);
  m_assets = std::make_unique<AssetStore>(m_settings.assetsDir);
  m_prefs = m_settings.dataDir.empty() ? PreferenceStore::InMemory() : PreferenceStore::Open(m_settings.dataDir);
  m_world = std::make_unique<World>(*this);
  m_scenes = std::make_unique<SceneManager>(*this, m_settings.buildScenes);
  // The longest step is a second: more and a frame at the time cap would run no step at all.
  m_simulation.Register("fixedDeltaTime", [this] { return static_cast<double>(m_time.fixedDeltaTime); },
                        [this](double seconds) {
                          if (!(seconds > 0 && seconds <= 1)) return false;
                          m_time.fixedDeltaTime = static_cast<float>(seconds);
                          return true;
                        });
}

Engine::~Engine() {
  // Scene objects first (their OnDestroy may still talk to systems and routines), then the
  // systems, then everything the components might have referred to.
  m_scenes.reset();
  m_world.reset();
  while (!m_systems.empty()) m_systems.pop_back();
  m_routines.reset();
  if (m_prefs) m_prefs->Flush();
  m_prefs.reset();
  g_current = m_previous;
}

int Engine::maxFixedStepsPerFrame() const {
  // The floor avoids dividing by zero. A maximum of 0.25 s with steps of 0.1 s gives 2.5, rounded
  // up to 3 steps.
  float step = std::max(m_time.fixedDeltaTime, 1e-4f);
  return std::max(1, static_cast<int>(std::ceil(m_time.maximumDeltaTime / step)));
}

void Engine::UpdateTime() {
  m_clock->BeginFrame();
  double now = m_clock->Now();
  double unscaled = std::max(0.0, now - m_lastNow);
  m_lastNow = now;
  m_time.frameCount++;
  // A load at the end of the last frame, or one made between frames (the first scene).
  if (m_scenes->scenesLoaded() != m_scenesLoadedSeen) {
    m_scenesLoadedSeen = m_scenes->scenesLoaded();
    m_time.sceneStartFrame = m_time.frameCount;
  }
  m_time.unscaledDeltaTime = static_cast<float>(unscaled);
  m_time.unscaledTime = now;
  m_time.realtimeSinceStartup = now;
  float scale = std::max(0.0f, m_time.timeScale);
  float dt = static_cast<float>(std::min<double>(unscaled, m_time.maximumDeltaTime)) * scale;
  m_time.deltaTime = dt;
  m_time.time += dt;
  m_time.smoothDeltaTime = m_time.frameCount == 1 ? dt : m_time.smoothDeltaTime * 0.8f + dt * 0.2f;
}

void Engine::Frame() {
  UpdateTime();
  m_mainThread.Drain();
  for (auto& s : m_systems) s->BeginFrame();
  m_world->RunPendingStarts();
  for (auto& s : m_systems) s->BeforeFixedSteps();

  float frameDt = m_time.deltaTime;
  m_accumulator += frameDt;
  int steps = 0;
  int maxSteps = maxFixedStepsPerFrame();
  while (m_time.fixedDeltaTime > 0 && m_accumulator + 1e-7 >= m_time.fixedDeltaTime && steps < maxSteps) {
    float step = m_time.fixedDeltaTime;
    m_accumulator -= step;
    m_time.fixedTime += step;
    m_time.inFixedTimeStep = true;
    m_time.deltaTime = step;
    m_world->FixedUpdate();
    for (auto& s : m_systems) s->FixedStep(step);
    m_routines->ResumeFixed();
    m_time.fixedStepCount++;
    ++steps;
  }
  if (steps == maxSteps) m_accumulator = std::min<double>(m_accumulator, m_time.fixedDeltaTime);
  m_time.inFixedTimeStep = false;
  m_time.deltaTime = frameDt;

  m_world->Update();
  m_routines->RunDelayedCalls();
  m_routines->ResumeFrame();
  for (auto& s : m_systems) s->AfterUpdate();
  m_world->LateUpdate();
  for (auto& s : m_systems) s->Render();
  m_routines->ResumeEndOfFrame();
  m_world->FlushDestroyed();
  m_scenes->EndOfFrame();
  for (auto& s : m_systems) s->EndFrame();
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count && !m_quit; ++i) Frame();
}

void Engine::RunFor(double gameSeconds) {
  // For 2 game seconds the guard below allows at most 3000 frames.
  double end = m_time.time + gameSeconds;
  // A frozen time scale would never reach the end: bound by real frames as well.
  uint64_t guard = m_time.frameCount + static_cast<uint64_t>(gameSeconds * 1000.0) + 1000;
  while (m_time.time + 1e-9 < end && !m_quit && m_time.frameCount < guard) Frame();
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused == m_paused) return;
  m_paused = paused;
  m_world->BroadcastPause(paused);
  if (paused) m_prefs->Flush();
}

void Engine::SetApplicationFocus(bool focused) { m_world->BroadcastFocus(focused); }

}  // namespace fw
