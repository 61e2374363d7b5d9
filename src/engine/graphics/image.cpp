/*
 * Decodes encoded picture bytes with stb_image into a shared, read-only Image, or returns an error
 * with the library's reason.
 */
#include "engine/graphics/image.h"

#include <fmt/format.h>
#include <stb_image.h>

namespace fw {

Result<ImagePtr> DecodeImage(const std::string& bytes, const std::string& name) {
  int w = 0, h = 0, comps = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w,
                                          &h, &comps, 4);
  if (!pixels) return MakeError(fmt::format("{}: not a readable image: {}", name, stbi_failure_reason()));
  auto image = std::make_shared<Image>();
  image->width = w;
  image->height = h;
  image->name = name;
  // The 4 passed to the loader forces RGBA whatever the source holds, so a 2 x 3 picture copies 24
  // bytes.
  image->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return ImagePtr(std::move(image));
}

}  // namespace fw
