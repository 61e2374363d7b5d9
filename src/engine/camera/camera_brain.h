#pragma once
#include <optional>

#include "engine/camera/camera_state.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

enum class CameraBlendStyle { Cut = 0, EaseInOut = 1, Linear = 2 };

/// Sits on the real camera and hands it, every LateUpdate (after the game's), the pose and
/// lens of the live virtual camera. When the live camera changes it blends from where the
/// camera was to the new one over blendTime. With no live virtual camera the real camera is
/// left to game code.
class CameraBrain : public Component {
  FW_COMPONENT(CameraBrain)
 public:
  static void Describe(TypeBuilder<CameraBrain>& t);

  CameraBlendStyle blendStyle = CameraBlendStyle::EaseInOut;
  float blendTime = 2;
  /// Blends use unscaled time, so a paused game still finishes its camera cuts.
  bool ignoreTimeScale = false;
  /// Set: the far clip plane handed to the camera, whatever the live lens says (a watchdog that
  /// shortens the view on a struggling device). Unset: the lens's own.
  std::optional<float> farClipPlaneOverride;

  void LateUpdate() override;

  VirtualCamera* activeVirtualCamera() const { return m_live.Get(); }
  bool isBlending() const { return m_blending; }
  /// 0 at the switch, 1 when done (eased).
  float blendWeight() const;
  const CameraState& output() const { return m_output; }

  /// Runs the brain for a frame of dt seconds (LateUpdate calls it).
  void Step(float dt);

 private:
  void Apply(const CameraState& s);
  CameraState CurrentState() const;
  Ref<VirtualCamera> m_live;
  CameraState m_from;
  CameraState m_output;
  bool m_hasOutput = false;
  bool m_blending = false;
  float m_blendElapsed = 0;
};

}  // namespace fw
