#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

class PlayerOtherData;

/// Dresses the rig as the player's loadout before anything of it starts: the saved bicycle's
/// frame, drivetrain, cockpit and wheels (read from "Cycles/Bmx<SelectedCycle>", the asset the
/// race rides, with its fallback to the first bicycle), its saved hand model on the bar, and the
/// saved skin's IK rider ("Riders/RigSkin<SelectedSkin>") under `rider`, and that skin's rag-doll
/// ("Rig/Ragdoll<SelectedSkin>") as the one the rig's `BicycleStatus` throws. A choice that cannot
/// be shown is logged and the rig keeps what its prefab wears; the saved choice stays as it is.
class RigLoadout : public fw::Component {
  FW_COMPONENT(RigLoadout)
 public:
  fw::Ref<fw::GameObject> frameModel, drivetrain, cockpit, handModel, frontWheel, rearWheel;
  /// The IK rider's holder: its one child is the skin.
  fw::Ref<fw::GameObject> rider;
  std::string cyclePrefix = "Cycles/Bmx";
  std::string riderPrefix = "Riders/RigSkin";
  /// Empty: the status keeps the prefab's rag-doll whatever the skin.
  std::string ragdollPrefix = "Rig/Ragdoll";

  static void Describe(fw::TypeBuilder<RigLoadout>& t);
  void Awake() override;

  /// Dresses the rig as bicycle `cycle` with skin `skin` and hand `hand` (all counted from 1).
  void Apply(int cycle, int skin, int hand);
  /// The bicycle and skin numbers actually worn, 0 where the prefab's own stayed.
  int wornCycle() const { return m_wornCycle; }
  int wornSkin() const { return m_wornSkin; }

 private:
  bool DressBicycle(int cycle, int hand);
  bool DressRider(int skin);
  void DressRagdoll(int skin);
  int m_wornCycle = 0, m_wornSkin = 0;
};
