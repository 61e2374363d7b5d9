#pragma once
#include <array>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class GameObject;
class Rigidbody;
}  // namespace fw
class BicycleController;

/// Whether the rider is on the bicycle. A collision of the frame faster than `impactThreshold`
/// throws the rider off as a rag-doll (only when a rag-doll template is set); a bicycle whose
/// rider is off turns its bar, leans onto its stand and freezes there (parked). Riding,
/// thrown off and parked are its states. Lives on the frame, next to the controller.
class BicycleStatus : public fw::Component {
  FW_COMPONENT(BicycleStatus)
 public:
  static inline fw::Ref<BicycleStatus> instance;

  bool onBike = true;
  bool dislodged = false;
  float impactThreshold = 10;
  float torquePower = 5;
  /// A bicycle that drops this far below where it started has left the world (ridden off the
  /// edge of the ground): it is put back at its start, rider on.
  float fallLimit = 5;
  /// Prefab asset path of the rag-doll ("Rig/Ragdoll1"), built in the rider's space and spawned at
  /// the rider's pose; empty: the rider is never thrown. The rig's `RigLoadout` sets the worn skin's.
  std::string ragdollPrefab;
  fw::Ref<fw::GameObject> instantiatedRagdoll;
  bool prevOnBike = false, prevDislodged = false;
  fw::Ref<fw::GameObject> inactiveColliders;
  /// The rider on the bicycle, hidden while the rag-doll stands in for it.
  fw::Ref<fw::GameObject> rider;
  fw::Ref<BicycleController> bicycleController;
  fw::Ref<fw::Rigidbody> rb;

  static void Describe(fw::TypeBuilder<BicycleStatus>& t);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const fw::Collision& collision) override;

  /// A contact of the frame or a wheel at this relative speed.
  void Contact(float relativeSpeed);
  /// The contact rule on its own: does a contact at this relative speed throw the rider?
  bool Throws(float relativeSpeed) const;
  /// True once the stand routine has frozen the bicycle on its stand.
  bool parked() const { return m_parked; }
  /// A rider thrown off climbs back on once the bicycle stands parked (the remount follows in the
  /// next update). False, and nothing changes, while the rider is on or the bicycle still falls.
  bool GetBackOn();

 private:
  fw::Routine Stand(bool on);
  void ThrowOff();
  void Remount();
  void SetWheelColliders(bool on);
  void BackToStart();

  fw::RoutineHandle m_stand;
  bool m_parked = false;
  struct Pose {
    fw::Ref<fw::Rigidbody> body;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
  };
  // The frame and the wheels where they started.
  std::array<Pose, 3> m_start;
};
