/*
 * Only registers the component type; no clipping is done here.
 */
#include "engine/ui/rect_mask_2d.h"

namespace fw::ui {

FW_REGISTER_COMPONENT(RectMask2D)

}  // namespace fw::ui
