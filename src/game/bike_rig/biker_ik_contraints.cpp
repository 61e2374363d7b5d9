/*
 * Holds the rider's IK constraints and can fill the empty references by searching below its own
 * object. Limbs and chest are matched by the name of the tip bone, while head and hip take the
 * first constraint of their type.
 */
#include "game/bike_rig/biker_ik_contraints.h"

#include <string>

#include "engine/core/game_object.h"

void BikerIKContraints::Describe(fw::TypeBuilder<BikerIKContraints>& t) {
  t.Field("chestIK", &BikerIKContraints::chestIK)
      .Field("leftFootIK", &BikerIKContraints::leftFootIK)
      .Field("leftFootIdleIK", &BikerIKContraints::leftFootIdleIK)
      .Field("rightFootIK", &BikerIKContraints::rightFootIK)
      .Field("righthandIK", &BikerIKContraints::righthandIK)
      .Field("lefthandIK", &BikerIKContraints::lefthandIK)
      .Field("headIK", &BikerIKContraints::headIK)
      .Field("hipIK", &BikerIKContraints::hipIK)
      .Field("speed", &BikerIKContraints::speed);
}
FW_REGISTER_COMPONENT(BikerIKContraints)

void BikerIKContraints::FindMissing() {
  for (auto* c : gameObject()->GetComponentsInChildren<fw::TwoBoneIKConstraint>(true)) {
    fw::GameObject* tip = c->tip.Get();
    if (!tip) continue;
    const std::string& n = tip->name;
    // Names must match exactly; a constraint with another tip is passed over. `leftFootIdleIK` has
    // no name here, so it stays as the scene set it.
    fw::Ref<fw::TwoBoneIKConstraint>* slot = n == "Upper Chest" ? &chestIK
                                             : n == "Foot L"    ? &leftFootIK
                                             : n == "Foot R"    ? &rightFootIK
                                             : n == "Hand L"    ? &lefthandIK
                                             : n == "Hand R"    ? &righthandIK
                                                                : nullptr;
    // A reference that is already set wins, and among several constraints with the same tip the
    // first one found is kept.
    if (slot && !*slot) *slot = c;
  }
  if (!headIK) {
    auto aims = gameObject()->GetComponentsInChildren<fw::MultiAimConstraint>(true);
    if (!aims.empty()) headIK = aims.front();
  }
  if (!hipIK) {
    auto parents = gameObject()->GetComponentsInChildren<fw::MultiParentConstraint>(true);
    if (!parents.empty()) hipIK = parents.front();
  }
}
