#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"

namespace fw {
class Camera;
class GameObject;
}  // namespace fw

/// Watches the frame rate during play: a sample at or below dropThreshold switches the heavy
/// decoration of the level off and pulls the far plane in; three good samples in a row bring it
/// back. Samples wait on game time, so a paused game takes none. A frame whose time includes a
/// scene load is not sampled: the sample waits for the next frame that does not.
class FPSDropHandler : public fw::Component {
  FW_COMPONENT(FPSDropHandler)
 public:
  static constexpr float kDropFarClip = 70.0f;
  static constexpr float kRecoveredFarClip = 150.0f;

  std::vector<fw::Ref<fw::GameObject>> targetObject;
  float checkInterval = 1;
  int dropThreshold = 15;
  int improvementThreshold = 25;
  float recoveryCheckInterval = 2;
  bool objectsDisabled = false;
  int consecutiveGoodFPS = 0;
  int requiredGoodFPS = 3;
  fw::Ref<fw::Camera> mainCamera;

  /// Frames per second of the last frame: 1 / its unscaled time, rounded half to even.
  int SampleFPS() const;
  /// The rule alone, for a frame of unscaled length seconds (0 or less reads as 0 fps).
  static int FramesPerSecond(float seconds);

  static void Describe(fw::TypeBuilder<FPSDropHandler>& t);
  void Start() override;

 private:
  fw::Routine SkipLoadingFrames();
  fw::Routine Watch();
  fw::Routine RecoveryWatch();
  void SetTargetsActive(bool active);
  void SetFarClip(float distance);
};
