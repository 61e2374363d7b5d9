#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class MeshRenderer;
class Rigidbody;
class SplineFollower;
}  // namespace fw
class RotationController;

/// One computer rider. Every physics step of the race it measures its straight-line distance
/// to the player and sets its follower's speed from it (a rubber band: `highSpeed` within 10
/// units, `normalSpeed` within 30, `slowSpeed` further away, changing by at most
/// `acceleration` per second), takes the follower's one step, and has the field refresh the
/// player's place. The follower's own following must be off: this is its only step.
///
/// When the player rams it (`StopAndHit`), the rider leaves the track for good: the follower
/// and stabiliser stop, the racing model hides, the rag-doll template is spawned in its place
/// and flung forwards with a spin, and the rider's own body (kinematic while the track carries
/// it, handed to the physics now) gets a push and a spin. The knocked rider moves to the
/// knocked layer (8).
///
/// The player's camera rides at the bicycle's head and may pass through a rider the bodies
/// overlap with; while it is inside the rider's box (its BoxCollider grown by
/// `cameraClearance`) the rider's meshes are not drawn, so the view never fills with the inside
/// of a model. Only drawing changes: contacts, knock-offs and the rank stay as they are.
class AiController : public fw::Component {
  FW_COMPONENT(AiController)
 public:
  /// Layer of knocked riders; it collides with the ground's layer (0) and with itself only.
  static constexpr int kKnockedLayer = 8;

  fw::Ref<fw::Rigidbody> rb;
  float hitPower = 0;
  float torquePower = 5;
  fw::Ref<RotationController> rotationController;
  fw::Ref<fw::SplineFollower> splineFollower;
  float distance = 0;
  fw::Ref<fw::GameObject> aiPlayer;
  /// Prefab asset path of the rag-doll spawned when the rider is hit ("Opponents/Ragdoll_1").
  std::string aiRagdoll;
  bool caHit = false;
  float slowSpeed = 2;
  float acceleration = 5;
  float normalSpeed = 5;
  float highSpeed = 8;
  /// Metres the rider's box is grown by before the camera counts as inside it.
  float cameraClearance = 0.4f;

  static void Describe(fw::TypeBuilder<AiController>& t);

  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;

  void SetAISpeed(bool isBooster);
  void CheckPlayerDistance();
  void SetSpeed(float distance);
  void StopAndHit();
  void StopAI();
  void AddForce();
  void RagdollHit();
  /// Contacts of the rider itself change nothing.
  void AICollision(fw::Component* itemTag);

  /// The follow speed the rubber band aims at for a distance to the player.
  float TargetSpeed(float distanceToPlayer) const;
  /// The rag-doll spawned by the hit, if any.
  fw::GameObject* ragdoll() const { return m_ragdoll.Get(); }
  /// True once the first-frame draw has turned the base speeds into this rider's own.
  bool speedsDrawn() const { return m_drawn; }
  /// True while the main camera is within the rider's grown box and its meshes are hidden.
  bool hiddenFromCamera() const { return m_hiddenFromCamera; }
  /// Hides or shows the rider's meshes for where the main camera is now.
  void UpdateCameraClearance();

 private:
  fw::Ref<fw::GameObject> m_ragdoll;
  bool m_drawn = false;
  bool m_hiddenFromCamera = false;
  // Only the renderers this rider switched off are switched back on: one authored off stays off.
  std::vector<fw::Ref<fw::MeshRenderer>> m_hiddenRenderers;
};
