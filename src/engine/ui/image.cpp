#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_mesh_builder.h"

namespace fw::ui {
namespace {

constexpr float kPi = 3.14159265358979f;

// Texture coordinate of a point given as fractions of the picture from its bottom left.
glm::vec2 Uv(glm::vec2 fromBottomLeft) { return {fromBottomLeft.x, 1.0f - fromBottomLeft.y}; }

// The point where a ray from the centre of the square [-1, 1]^2 at this angle leaves it.
glm::vec2 SquareEdge(float angle) {
  glm::vec2 d(std::cos(angle), std::sin(angle));
  return d / std::max(std::fabs(d.x), std::fabs(d.y));
}

}  // namespace

void Image::Describe(TypeBuilder<Image>& t) {
  t.Base<Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("imageType", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("fillAmount", &Image::fillAmount)
      .Field("preserveAspect", &Image::preserveAspect)
      .Method("SetNativeSize", &Image::SetNativeSize)
      .Method("SetFillAmount", &Image::SetFillAmount);
}

void Image::SetFillAmount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  glm::vec2 size = sprite.size();
  if (!rt || size.x <= 0 || size.y <= 0) {
    Log::Warning("{}: SetNativeSize needs a sprite and a RectTransform", gameObject()->name);
    return;
  }
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = size;
}

UiRect Image::AspectFitted(const UiRect& rect, glm::vec2 spriteSize) const {
  if (spriteSize.x <= 0 || spriteSize.y <= 0 || rect.width() <= 0 || rect.height() <= 0) return rect;
  float spriteAspect = spriteSize.x / spriteSize.y;
  float rectAspect = rect.width() / rect.height();
  // Shrink along one axis, keeping the pivot (the local origin) where it was.
  UiRect r = rect;
  if (spriteAspect > rectAspect) {
    float h = rect.width() / spriteAspect;
    float pivotY = rect.height() > 0 ? -rect.min.y / rect.height() : 0.5f;
    r.min.y = -pivotY * h;
    r.max.y = r.min.y + h;
  } else {
    float w = rect.height() * spriteAspect;
    float pivotX = rect.width() > 0 ? -rect.min.x / rect.width() : 0.5f;
    r.min.x = -pivotX * w;
    r.max.x = r.min.x + w;
  }
  return r;
}

void Image::Populate(UiMeshBuilder& b, const UiRect& rect, float) {
  ImagePtr texture = sprite.image();
  b.SetTexture(texture);
  glm::vec4 c = drawColor();
  glm::vec2 spriteSize = texture ? glm::vec2(static_cast<float>(texture->width), static_cast<float>(texture->height))
                                 : glm::vec2(0.0f);
  UiRect r = rect;
  if (preserveAspect && texture && type != ImageType::Sliced) r = AspectFitted(rect, spriteSize);
  switch (type) {
    case ImageType::Sliced:
      if (texture && sprite.border != glm::vec4(0.0f)) {
        PopulateSliced(b, r, spriteSize, c);
        return;
      }
      break;
    case ImageType::Filled:
      PopulateFilled(b, r, c);
      return;
    case ImageType::Simple:
      break;
  }
  b.Quad(r.min, r.max, Uv({0, 0}), Uv({1, 1}), c);
}

void Image::PopulateSliced(UiMeshBuilder& b, const UiRect& r, glm::vec2 spriteSize, const glm::vec4& c) {
  // Border in local units: one sprite pixel per unit, shrunk when the rectangle is smaller
  // than the two borders together.
  glm::vec4 border = sprite.border;
  float sx = border.x + border.z > r.width() && border.x + border.z > 0 ? r.width() / (border.x + border.z) : 1.0f;
  float sy = border.y + border.w > r.height() && border.y + border.w > 0 ? r.height() / (border.y + border.w) : 1.0f;
  float xs[4] = {r.min.x, r.min.x + border.x * sx, r.max.x - border.z * sx, r.max.x};
  float ys[4] = {r.min.y, r.min.y + border.y * sy, r.max.y - border.w * sy, r.max.y};
  float us[4] = {0, border.x / spriteSize.x, 1 - border.z / spriteSize.x, 1};
  float vs[4] = {0, border.y / spriteSize.y, 1 - border.w / spriteSize.y, 1};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      b.Quad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, Uv({us[x], vs[y]}), Uv({us[x + 1], vs[y + 1]}), c);
    }
}

void Image::PopulateFilled(UiMeshBuilder& b, const UiRect& r, const glm::vec4& c) {
  float f = std::clamp(fillAmount, 0.0f, 1.0f);
  if (f <= 0.0f) return;
  if (fillMethod == FillMethod::Radial360) {
    if (f >= 1.0f) b.Quad(r.min, r.max, Uv({0, 0}), Uv({1, 1}), c);
    else PopulateRadial(b, r, c);
    return;
  }
  glm::vec2 lo(0.0f), hi(1.0f);  // visible part as fractions of the rectangle
  int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
  if (fillOrigin == 1) lo[axis] = 1.0f - f;
  else hi[axis] = f;
  glm::vec2 size = r.size();
  b.Quad(r.min + size * lo, r.min + size * hi, Uv(lo), Uv(hi), c);
}

void Image::PopulateRadial(UiMeshBuilder& b, const UiRect& r, const glm::vec4& c) {
  // A fan from the centre over the part of the rectangle the hand has swept, worked out in
  // the rectangle's unit square so that corners sit at 45 degrees whatever its aspect.
  static constexpr float kStart[4] = {-kPi / 2, 0.0f, kPi / 2, kPi};  // bottom, right, top, left
  float start = kStart[std::clamp(fillOrigin, 0, 3)];
  float sweep = std::clamp(fillAmount, 0.0f, 1.0f) * 2.0f * kPi;
  float dir = fillClockwise ? -1.0f : 1.0f;

  std::vector<float> angles{0.0f};
  for (int k = 0; k < 4; ++k) {
    // Corner angles relative to the start, in the sweep direction, within (0, sweep).
    float corner = kPi / 4 + static_cast<float>(k) * kPi / 2;
    float rel = std::fmod((corner - start) * dir + 4 * kPi, 2 * kPi);
    if (rel > 1e-5f && rel < sweep - 1e-5f) angles.push_back(rel);
  }
  angles.push_back(sweep);
  std::sort(angles.begin(), angles.end());

  auto toLocal = [&](glm::vec2 unit) {  // unit square [-1, 1]^2 -> rectangle and picture fractions
    glm::vec2 frac = unit * 0.5f + 0.5f;
    return std::pair(r.min + r.size() * frac, frac);
  };
  auto [center, centerFrac] = toLocal(glm::vec2(0.0f));
  uint32_t ci = b.Vertex(center, Uv(centerFrac), c);
  uint32_t prev = 0;
  for (size_t i = 0; i < angles.size(); ++i) {
    auto [p, frac] = toLocal(SquareEdge(start + dir * angles[i]));
    uint32_t vi = b.Vertex(p, Uv(frac), c);
    if (i > 0) b.Triangle(ci, prev, vi);
    prev = vi;
  }
}

FW_REGISTER_COMPONENT(Image)

}  // namespace fw::ui
