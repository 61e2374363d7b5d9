#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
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

  static void Describe(fw::TypeBuilder<AiController>& t);

  void Start() override;
  void FixedUpdate() override;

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

 private:
  fw::Ref<fw::GameObject> m_ragdoll;
  bool m_drawn = false;
};
