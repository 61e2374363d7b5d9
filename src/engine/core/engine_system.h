#pragma once

namespace fw {

/// A subsystem the engine drives at fixed points of every frame (physics, rendering, audio,
/// input, tweens, web requests). Systems are called in the order they were added.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual const char* name() const = 0;
  /// After the clock and the main-thread queue: poll input, deliver finished requests.
  virtual void BeginFrame() {}
  /// After the pending Starts, before the frame's first physics step: the last point where a
  /// setting of this frame's steps can change.
  virtual void BeforeFixedSteps() {}
  /// After the components' FixedUpdate, once per physics step.
  virtual void FixedStep(float /*dt*/) {}
  /// After Update, delayed calls and routines: tweens.
  virtual void AfterUpdate() {}
  /// After LateUpdate: cameras, rendering, audio listener.
  virtual void Render() {}
  /// After end-of-frame destruction and scene changes.
  virtual void EndFrame() {}
};

}  // namespace fw
