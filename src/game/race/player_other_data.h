#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class Rigidbody;
}

/// On the root of every bicycle asset ("Cycles/Bmx<n>"): its rider skins (each with a
/// PlayerData), its first-person hand models and its body.
class PlayerOtherData : public fw::Component {
  FW_COMPONENT(PlayerOtherData)
 public:
  std::vector<fw::Ref<fw::GameObject>> bikers;
  std::vector<fw::Ref<fw::GameObject>> Hands;
  fw::Ref<fw::Rigidbody> rb;

  static void Describe(fw::TypeBuilder<PlayerOtherData>& t);
  void Start() override;

  /// Shows entry index (0-based) and hides the others; an index out of range hides all.
  void EnableBiker(int index);
  void EnableHand(int index);
  void StartPlayer();
  void StopPlayer();
};
