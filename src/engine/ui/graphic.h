#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/ui_rect.h"

namespace fw::ui {

class RectTransform;
class UiMeshBuilder;

/// Base of everything the UI draws (Image, RawImage, Text). A graphic fills its object's
/// rectangle; it is also what touches hit: with raycastTarget on, an active and enabled
/// graphic catches the pointer for its object and the objects above it.
class Graphic : public Component {
 public:
  static void Describe(TypeBuilder<Graphic>& t);

  glm::vec4 color{1.0f};
  bool raycastTarget = true;

  void SetColor(const glm::vec4& c) { color = c; }
  void SetAlpha(float a) { color.a = a; }

  /// Multiplied into color when drawn; buttons use it for their pressed and disabled looks.
  const glm::vec4& tint() const { return m_tint; }
  void SetTint(const glm::vec4& t) { m_tint = t; }

  RectTransform* rectTransform() const;

  /// Appends this graphic's triangles for a rectangle in its local space (origin at the
  /// pivot). canvasScale is pixels per local unit, for text sharpness.
  virtual void Populate(UiMeshBuilder& builder, const UiRect& rect, float canvasScale) = 0;

 protected:
  glm::vec4 drawColor() const { return color * m_tint; }

 private:
  glm::vec4 m_tint{1.0f};
};

}  // namespace fw::ui
