#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// On every rider skin of a bicycle asset. The race start swaps the full body for the
/// first-person hands and moves the hands onto the bicycle: from the hands' object it goes up
/// three parents (hands -> skin -> skin holder -> bicycle root), takes the root's first child
/// and that child's second child, and re-parents the hands there keeping their world pose.
class PlayerData : public fw::Component {
  FW_COMPONENT(PlayerData)
 public:
  fw::Ref<fw::GameObject> PlayerOrg;     ///< the rider's full body (menus)
  fw::Ref<fw::GameObject> GamePlayHand;  ///< the first-person hands (race)

  static void Describe(fw::TypeBuilder<PlayerData>& t);
};
