#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

enum class CameraClearFlags { Skybox = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };

/// A real camera: what the renderer draws from. Looks along its transform's forward (+Z) with
/// +Y up. Cameras draw in order of depth, lower first; the main camera is the enabled one
/// tagged "MainCamera", else the enabled one of lowest depth.
class Camera : public Component {
  FW_COMPONENT(Camera)
 public:
  static void Describe(TypeBuilder<Camera>& t);

  float fieldOfView = 60;     ///< vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  /// <= 0: follow the screen's aspect ratio (the usual case).
  float aspect = 0;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1};
  float depth = 0;
  /// Bit i set: objects on layer i are drawn.
  uint32_t cullingMask = 0xffffffffu;

  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The aspect used for drawing (that of the view's part of the screen when aspect <= 0).
  float ActualAspect() const;
  /// The part of the screen the view is drawn into, pixels: x, y from the bottom, width,
  /// height. The whole screen but for the covered strip along its bottom (Screen::coveredBottom).
  glm::vec4 ViewRect() const;
  /// World to view, in GL's eye convention (looking down -Z).
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;
  /// A world point to screen pixels (x right, y up from the bottom left, z = distance along
  /// the view); z < 0 is behind the camera.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

  static Camera* main();
};

}  // namespace fw
