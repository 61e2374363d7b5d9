/*
 * Draws one textured quad over the element's rectangle, turning uvRect's bottom-up y into top-down
 * v, so a lower edge at y 0.25 samples v 0.75.
 */
#include "engine/ui/raw_image.h"

#include "engine/ui/ui_mesh_builder.h"

namespace fw::ui {

void RawImage::Describe(TypeBuilder<RawImage>& t) {
  t.Base<Graphic>().Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
}

void RawImage::Populate(UiMeshBuilder& b, const UiRect& rect, float) {
  b.SetTexture(texture.image());
  glm::vec2 lo(uvRect.x, uvRect.y), hi(uvRect.x + uvRect.z, uvRect.y + uvRect.w);
  b.Quad(rect.min, rect.max, {lo.x, 1.0f - lo.y}, {hi.x, 1.0f - hi.y}, drawColor());
}

FW_REGISTER_COMPONENT(RawImage)

}  // namespace fw::ui
