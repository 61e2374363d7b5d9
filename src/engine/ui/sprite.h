#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/type_info.h"
#include "engine/graphics/image.h"

namespace fw::ui {

/// A picture for an Image: an asset path loaded on first use, or pixels made by code, plus
/// the 9-slice border (pixels from the left, bottom, right and top edges) used by Sliced
/// images. Cheap to copy. In scene files: "UI/panel" or {"path": "UI/panel", "border": [l, b, r, t]}.
class Sprite {
 public:
  Sprite() = default;
  explicit Sprite(std::string path, glm::vec4 border = glm::vec4(0.0f)) : border(border), m_path(std::move(path)) {}
  static Sprite FromImage(ImagePtr image, glm::vec4 border = glm::vec4(0.0f));

  glm::vec4 border{0.0f};

  const std::string& path() const { return m_path; }
  /// The pixels; null without a picture or when its file is bad (logged once).
  ImagePtr image() const;
  /// Pixel size, (0, 0) without a picture.
  glm::vec2 size() const;
  bool empty() const { return m_path.empty() && !m_image; }

 private:
  std::string m_path;
  mutable ImagePtr m_image;
  mutable bool m_loaded = false;
};

}  // namespace fw::ui

template <>
struct fw::FieldTraits<fw::ui::Sprite> {
  static Status Read(const Json& j, fw::ui::Sprite& out, const FieldContext& ctx);
};
