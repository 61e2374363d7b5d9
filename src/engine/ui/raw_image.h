#pragma once
#include <glm/glm.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace fw::ui {

/// Any texture (a video frame, a render target, a loaded picture) stretched over the
/// rectangle. uvRect picks the part shown, (x, y, width, height) as fractions of the texture
/// from its bottom left.
class RawImage final : public Graphic {
  FW_COMPONENT(RawImage)
 public:
  static void Describe(TypeBuilder<RawImage>& t);

  /// "texture" in scene files: an asset path.
  Sprite texture;
  glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};

  void SetTexture(ImagePtr image) { texture = Sprite::FromImage(std::move(image)); }
  ImagePtr GetTexture() const { return texture.image(); }
  void SetUvRect(const glm::vec4& r) { uvRect = r; }

  void Populate(UiMeshBuilder& builder, const UiRect& rect, float canvasScale) override;
};

}  // namespace fw::ui
