#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw::ui {

/// Clips everything below this element to its rectangle (its screen bounding box), for
/// drawing and for touches: scrolling lists, bars that reveal their content.
class RectMask2D final : public Component {
  FW_COMPONENT(RectMask2D)
};

}  // namespace fw::ui
