#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// The kind of a track object. The values are stored in level and rider files: never renumber.
enum class ItemType : int32_t {
  Default = 0,
  SplitNode = 1,   ///< a spline node where the track forks
  MergeNode = 2,   ///< a spline node where a branch rejoins the main track
  Player = 3,      ///< the player's bicycle
  AI = 4,          ///< an opponent rider
  Jump = 5,        ///< a ramp (acts through the jump layer)
  Obstacle = 6,
  Booster = 7,
  Finish = 8,      ///< the loose finish object after the line
  FinishLine = 9,  ///< the trigger across the track
};

const char* ItemTypeName(ItemType type);

/// Names the race role of the object it sits on. In scene files: {"type": "ItemTag", "itemType": 9}.
class ItemTag : public fw::Component {
  FW_COMPONENT(ItemTag)
 public:
  ItemType type = ItemType::Default;

  static void Describe(fw::TypeBuilder<ItemTag>& t);
};
