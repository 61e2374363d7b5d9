#pragma once
#include <cstdint>

#include "engine/camera/camera_state.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

/// How a virtual camera places itself.
enum class CameraBody {
  None = 0,          ///< stays where its transform is
  FollowOffset = 1,  ///< at the follow target plus followOffset turned by the target's heading
  Orbital = 2,       ///< on a circle around the follow target, turned by xAxis
};

/// Lens of a virtual camera: handed to the real camera while it is live.
struct LensSettings {
  float fieldOfView = 60;  ///< vertical, degrees
  float nearClipPlane = 0.1f;
  float farClipPlane = 1000;
};

/// The orbiting body's horizontal input. `value` is the input in [-1, 1] (set every frame by
/// input, or held constant for a slow turn); the heading moves by value * maxSpeed degrees per
/// second.
struct OrbitAxis {
  float value = 0;
  float maxSpeed = 300;
  float heading = 0;  ///< current angle around the target, degrees
};

/// A camera placement that the real camera's CameraBrain can take over. Of the enabled
/// virtual cameras the one with the highest priority is live; among equals the one enabled
/// most recently. Follow and look-at targets are references and simply stop steering once
/// destroyed.
class VirtualCamera : public Component {
  FW_COMPONENT(VirtualCamera)
 public:
  static void Describe(TypeBuilder<VirtualCamera>& t);

  int priority = 10;
  Ref<GameObject> follow;
  Ref<GameObject> lookAt;
  CameraBody body = CameraBody::None;
  /// From the follow target: in the target's heading frame (FollowOffset) or before the orbit
  /// turn (Orbital).
  glm::vec3 followOffset{0, 5, -10};
  /// Added to the look-at target's position, in world axes: a rider's root is at its wheels, and
  /// a shot aimed there leaves the rider in the top half of the picture.
  glm::vec3 lookAtOffset{0, 0, 0};
  /// Seconds to close most of the gap to the wanted position; 0 follows rigidly.
  float damping = 0;
  LensSettings lens;
  OrbitAxis xAxis;

  ~VirtualCamera() override;
  void OnEnable() override;
  void OnDisable() override;

  bool HasOrbitalBody() const { return body == CameraBody::Orbital; }
  /// Makes this the most recently activated camera of its priority.
  void MoveToTopOfPrioritySubqueue();
  uint64_t activationStamp() const { return m_stamp; }

  /// Moves the camera by its body and aim for a frame of dt seconds (dt < 0: snap, no damping)
  /// and returns the state the real camera should take. Its own transform follows.
  CameraState UpdateState(float dt);
  const CameraState& state() const { return m_state; }

  /// The live virtual camera of the current engine, or null.
  static VirtualCamera* Live();

 private:
  CameraState m_state;
  uint64_t m_stamp = 0;
  bool m_hasState = false;
};

template <>
struct FieldTraits<LensSettings> {
  static Status Read(const Json& j, LensSettings& out, const FieldContext& ctx);
};
template <>
struct FieldTraits<OrbitAxis> {
  static Status Read(const Json& j, OrbitAxis& out, const FieldContext& ctx);
};

}  // namespace fw
