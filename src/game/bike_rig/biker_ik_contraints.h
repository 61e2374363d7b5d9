#pragma once
#include "engine/animation/ik_constraints.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// The rider's IK constraints in one place, for whoever poses the rider. It acts on none of
/// them. `speed` is the rider's animation speed as the scene sets it (the head's weight follows
/// it); nothing in the game writes it.
class BikerIKContraints : public fw::Component {
  FW_COMPONENT(BikerIKContraints)
 public:
  fw::Ref<fw::TwoBoneIKConstraint> chestIK, leftFootIK, leftFootIdleIK, rightFootIK, righthandIK, lefthandIK;
  fw::Ref<fw::MultiAimConstraint> headIK;
  fw::Ref<fw::MultiParentConstraint> hipIK;
  float speed = 0;

  static void Describe(fw::TypeBuilder<BikerIKContraints>& t);
  /// Fills the empty references from the constraints under this object, told apart by the bone
  /// each one ends in (a rider prefab placed inside the rig cannot be pointed into by id).
  void FindMissing();
};
