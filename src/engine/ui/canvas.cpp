/*
 * Works out how a canvas maps onto the screen: scaleFactor takes pixels per unit from a
 * CanvasScaler on the same object, and RootFrame builds a centred frame from it.
 */
#include "engine/ui/canvas.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_scaler.h"

namespace fw::ui {

void Canvas::Describe(TypeBuilder<Canvas>& t) { t.Field("sortingOrder", &Canvas::sortingOrder); }

bool Canvas::isRootCanvas() const {
  for (const Transform* p = transform().parent(); p; p = p->parent())
    if (p->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  const Screen& s = engine().screen();
  const CanvasScaler* scaler = GetComponent<CanvasScaler>();
  float f = scaler ? scaler->ComputeScale({static_cast<float>(s.width), static_cast<float>(s.height)}) : 1.0f;
  // Keeps the scale above zero, because RootFrame divides by it.
  return f > 0 ? f : 1.0f;
}

UiFrame Canvas::RootFrame() const {
  const Screen& s = engine().screen();
  float scale = scaleFactor();
  glm::vec2 pixels(static_cast<float>(s.width), static_cast<float>(s.height));
  // On a 1920x1080 screen at scale 2 this is (480, 270), so the rectangle is 960x540 units.
  glm::vec2 half = pixels * 0.5f / scale;
  UiFrame f;
  f.rect.min = -half;
  f.rect.max = half;
  f.toScreen = UiFrame::Translate(pixels * 0.5f) * UiFrame::Scale(glm::vec2(scale));
  f.canvasScale = scale;
  return f;
}

FW_REGISTER_COMPONENT(Canvas)

}  // namespace fw::ui
