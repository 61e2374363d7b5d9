#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"

namespace fw {
class GameObject;
}

/// Keeps a random part of a level's companion objects (the spectators) and destroys the rest:
/// half on most devices, a third on a low-memory device in the first two levels. Runs once,
/// when created; the shuffle draws from the engine's seeded effects generator, so a seed gives
/// the same crowd.
class LowSpecCompanionManager : public fw::Component {
  FW_COMPONENT(LowSpecCompanionManager)
 public:
  std::vector<fw::Ref<fw::GameObject>> companions;
  int minimumRamMB = 3072;

  int DivisorFor(int memoryMB, int level) const;

  static void Describe(fw::TypeBuilder<LowSpecCompanionManager>& t);
  void Awake() override;
};
