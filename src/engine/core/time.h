#pragma once
#include <cstdint>

namespace fw {

/// Frame and physics timing, updated by the engine at the start of every frame. Seconds.
struct Time {
  double time = 0;               ///< game time: scaled, frozen at timeScale 0
  double unscaledTime = 0;       ///< real time since start, as the clock reports it
  double realtimeSinceStartup = 0;
  double fixedTime = 0;          ///< game time of the current or last physics step
  float deltaTime = 0;           ///< this frame's game time step (the fixed step inside FixedUpdate)
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;     ///< exponentially smoothed deltaTime
  float fixedDeltaTime = 0.02f;  ///< physics step length; settable at run time
  float maximumDeltaTime = 1.0f / 3.0f;  ///< caps one frame's game time, and so the steps it runs
  float timeScale = 1.0f;
  uint64_t frameCount = 0;
  uint64_t fixedStepCount = 0;
  bool inFixedTimeStep = false;
  /// The first frame run with the scene loaded last (0 before any load). Its unscaled time
  /// holds the switch to that scene, and the next frame's its objects' first Starts (where a
  /// level spawns its content): neither says how fast frames run.
  uint64_t sceneStartFrame = 0;

  /// This frame's unscaled time includes a scene load (see sceneStartFrame).
  bool frameIncludesSceneLoad() const {
    return sceneStartFrame != 0 && (frameCount == sceneStartFrame || frameCount == sceneStartFrame + 1);
  }
};

/// Source of real time. The manual clock makes runs reproducible: every frame advances it by a
/// fixed amount.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since the clock started.
  virtual double Now() = 0;
  /// Called once per frame before Now(); a manual clock steps here.
  virtual void BeginFrame() {}
};

class RealClock final : public Clock {
 public:
  RealClock();
  double Now() override;

 private:
  double m_start;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(double frameSeconds = 1.0 / 60.0) : m_step(frameSeconds) {}
  double Now() override { return m_now; }
  void BeginFrame() override { m_now += m_step; }
  void SetStep(double seconds) { m_step = seconds; }
  double step() const { return m_step; }
  /// Moves time on outside the frame loop (tests).
  void Advance(double seconds) { m_now += seconds; }

 private:
  double m_step;
  double m_now = 0;
};

}  // namespace fw
