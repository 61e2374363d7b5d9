#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"

namespace fw {
class GameObject;
}

/// Thins a level's trees and props on a device with little memory, less so on later levels
/// whose scenery carries more of the look. Runs once, on its first frame.
class LowSpecEnvironmentManager : public fw::Component {
  FW_COMPONENT(LowSpecEnvironmentManager)
 public:
  int _minimumRamRequired = 3072;
  std::vector<fw::Ref<fw::GameObject>> Trees;
  std::vector<fw::Ref<fw::GameObject>> Props;

  /// How many of n entries a share of percent shows: n x percent / 100 to the nearest whole
  /// number, a half to the even neighbour. Exact, so 10 x 25 % is 2, never 3.
  static int ShownCount(int n, int percent);
  /// The shares (percent) of trees and props shown for a device of memoryMB at a saved level.
  struct Shares {
    int trees = 100;
    int props = 100;
  };
  Shares SharesFor(int memoryMB, int level) const;

  static void Describe(fw::TypeBuilder<LowSpecEnvironmentManager>& t);
  void Start() override;
};
