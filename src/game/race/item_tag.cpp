#include "game/race/item_tag.h"

const char* ItemTypeName(ItemType type) {
  switch (type) {
    case ItemType::Default: return "Default";
    case ItemType::SplitNode: return "SplitNode";
    case ItemType::MergeNode: return "MergeNode";
    case ItemType::Player: return "Player";
    case ItemType::AI: return "AI";
    case ItemType::Jump: return "Jump";
    case ItemType::Obstacle: return "Obstacle";
    case ItemType::Booster: return "Booster";
    case ItemType::Finish: return "Finish";
    case ItemType::FinishLine: return "FinishLine";
  }
  return "Unknown";
}

// "type" names the component itself in scene files, so the kind is written as "itemType".
void ItemTag::Describe(fw::TypeBuilder<ItemTag>& t) { t.Field("itemType", &ItemTag::type); }
FW_REGISTER_COMPONENT(ItemTag)
