#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

class PlayerOtherData;
namespace Dunmere {
class ForwardCharacterMover;
}

/// Puts the saved bicycle ("Cycles/Bmx<SelectedCycle>") with the saved rider skin and hand
/// under the mover's CycleParent when the game scene opens, before the race controller starts.
/// A bicycle asset that is missing, malformed or lacks its PlayerConfig or PlayerOtherData is
/// logged and the first bicycle is ridden instead; the saved choice is left as it is.
class CycleLoader : public fw::Component {
  FW_COMPONENT(CycleLoader)
 public:
  static inline fw::Ref<CycleLoader> instance;

  fw::Ref<Dunmere::ForwardCharacterMover> forwardCharacterMover;
  fw::Ref<PlayerOtherData> player;
  std::string cyclePrefix = "Cycles/Bmx";

  static void Describe(fw::TypeBuilder<CycleLoader>& t);
  void Awake() override;
  void OnDestroy() override;

  /// Loads the saved bicycle (or the first one), replacing any loaded before.
  void LoadPlayer();
  /// The bicycle number actually loaded, 0 when none could be.
  int loadedCycle() const { return m_loadedCycle; }

 private:
  PlayerOtherData* TryLoad(int number);
  int m_loadedCycle = 0;
};
