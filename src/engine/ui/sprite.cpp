/*
 * Holds a picture that is either given as pixels or loaded through SpriteCache when first asked
 * for, and reads sprites from scene JSON. Reading only stores the path, so a bad path shows up at
 * first use and not while parsing.
 */
#include "engine/ui/sprite.h"

#include "engine/ui/sprite_cache.h"

namespace fw::ui {

Sprite Sprite::FromImage(ImagePtr image, glm::vec4 border) {
  Sprite s;
  s.m_image = std::move(image);
  s.m_loaded = true;
  s.border = border;
  return s;
}

ImagePtr Sprite::image() const {
  if (!m_loaded) {
    // Set before loading, so a failed load leaves null and is not tried again by this sprite.
    m_loaded = true;
    if (!m_path.empty()) m_image = SpriteCache::Load(m_path);
  }
  return m_image;
}

glm::vec2 Sprite::size() const {
  ImagePtr i = image();
  return i ? glm::vec2(static_cast<float>(i->width), static_cast<float>(i->height)) : glm::vec2(0.0f);
}

}  // namespace fw::ui

namespace fw {

Status FieldTraits<ui::Sprite>::Read(const Json& j, ui::Sprite& out, const FieldContext& ctx) {
  if (j.is_null()) {
    out = ui::Sprite();
    return {};
  }
  if (j.is_string()) {
    out = ui::Sprite(j.get<std::string>());
    return {};
  }
  if (j.is_object() && j.contains("path") && j["path"].is_string()) {
    glm::vec4 border(0.0f);
    if (j.contains("border")) {
      Status s = FieldTraits<glm::vec4>::Read(j["border"], border, ctx);
      // Returns before out is assigned, so a bad border leaves the old sprite in place.
      if (!s) return s;
    }
    out = ui::Sprite(j["path"].get<std::string>(), border);
    return {};
  }
  return detail::TypeError(ctx, "a sprite path or {\"path\": ..., \"border\": [l, b, r, t]}", j);
}

}  // namespace fw
