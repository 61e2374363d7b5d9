#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/ui_frame.h"

namespace fw::ui {

/// The root of a screen-space UI: its rectangle is the whole screen, in canvas units set by a
/// CanvasScaler on the same object (one pixel per unit without one). Everything under it is
/// drawn over the 3D scene in hierarchy order, later siblings on top; root canvases are drawn
/// by sortingOrder, higher on top (ties: the older canvas first). A Canvas below another
/// canvas is laid out as a plain element of the outer one.
class Canvas final : public Component {
  FW_COMPONENT(Canvas)
 public:
  static void Describe(TypeBuilder<Canvas>& t);

  int sortingOrder = 0;

  /// No Canvas above this one.
  bool isRootCanvas() const;
  /// Pixels per canvas unit on the current screen.
  float scaleFactor() const;
  /// The screen in canvas units, origin at its centre (the canvas pivot).
  UiFrame RootFrame() const;
};

}  // namespace fw::ui
